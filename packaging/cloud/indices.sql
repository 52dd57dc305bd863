-- Índices da nuvem para a execução de hora em hora do Peraluz
--
-- Opcional, para quem administra a nuvem. Sem isto, o Peraluz de cada escola
-- lê a lista nacional de aparelhos inteira uma vez por dia e, nas outras
-- horas, os aparelhos que casaram com os telefones da escola e os novos. Com
-- isto, a leitura de cada dia pede à nuvem só os aparelhos cuja chave de
-- telefone (os últimos oito dígitos do telefone do aparelho) é a chave de um
-- dos telefones dos responsáveis dos alunos da escola: exatamente os
-- aparelhos que a regra usa, em vez da lista inteira. Um telefone com menos
-- de oito dígitos, ou só com zeros nos últimos oito, não tem chave (NULL) e
-- não casa com ninguém. Uma coluna feita por uma versão anterior deste
-- arquivo (que guardava também as chaves curtas e "00000000") continua
-- servindo: o Peraluz nunca pergunta por essas.
--
-- O que faz, e pode rodar de novo sem mudar nada:
--   - um índice em notas(cnpj), se nenhum índice de notas começa por cnpj
--     (a publicação das notas apaga as linhas da escola por ele);
--   - em cadaparelho, a coluna gerada (STORED) peraluz_chave_telefone, a
--     chave de telefone do aparelho, e um índice nela;
--   - um índice em cadcomunicado(cnpj, DtLido), se nenhum índice começa por
--     essas duas colunas: cada execução pede à nuvem as linhas da escola
--     lidas desde a última vez, e o índice faz a nuvem ler só essas, em vez
--     de todas as que a escola já enviou;
--   - a tabela peraluz_chaves_das_escolas, com as chaves de telefone dos
--     responsáveis de cada escola (uma linha por CNPJ e chave), que o Peraluz
--     de cada escola reescreve quando as chaves da escola mudam (só as linhas
--     que mudaram). Com ela, cada execução pergunta à nuvem, numa linha só,
--     por um resumo dos aparelhos dessas chaves, e só os lê de novo quando o
--     resumo mudou: um aparelho novo, editado (o telefone corrigido no banco
--     do aplicativo) ou excluído conta já na execução seguinte, não na
--     leitura do dia. O usuário de cada escola precisa de SELECT, INSERT e
--     DELETE nela (sem eles, o Peraluz segue como sem a tabela).
--
-- Rode no banco da nuvem, como administrador (MariaDB 10.3 ou mais novo, ou
-- MySQL 8):
--
--   mariadb app < indices.sql
--
-- A coluna nova aparece em "SELECT * FROM cadaparelho". Quem grava em
-- cadaparelho com INSERT sem a lista de colunas (INSERT INTO cadaparelho
-- VALUES (...)) passa a ser recusado: confira o aplicativo dos responsáveis
-- antes. Para desfazer:
--
--   ALTER TABLE cadaparelho DROP COLUMN peraluz_chave_telefone;
--   DROP TABLE peraluz_chaves_das_escolas;
--
-- A mesma tabela é feita por usuario-por-escola.sql (que a protege por
-- escola), com a mesma definição: os dois podem rodar em qualquer ordem.

CREATE TABLE IF NOT EXISTS peraluz_chaves_das_escolas (
  cnpj VARCHAR(20) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  chave CHAR(8) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  PRIMARY KEY (cnpj, chave)
) ENGINE=InnoDB;

DROP PROCEDURE IF EXISTS peraluz_indices;

DELIMITER //

CREATE PROCEDURE peraluz_indices()
  MODIFIES SQL DATA
BEGIN
  IF NOT EXISTS (SELECT 1 FROM information_schema.statistics
                 WHERE table_schema = DATABASE() AND table_name = 'notas'
                   AND column_name = 'cnpj' AND seq_in_index = 1) THEN
    ALTER TABLE notas ADD INDEX peraluz_notas_cnpj (cnpj);
  END IF;

  IF NOT EXISTS (SELECT 1 FROM information_schema.columns
                 WHERE table_schema = DATABASE() AND table_name = 'cadaparelho'
                   AND column_name = 'peraluz_chave_telefone') THEN
    -- Os últimos oito dígitos de 0 a 9 do telefone; NULL com menos de oito
    -- ou só com zeros.
    ALTER TABLE cadaparelho ADD COLUMN peraluz_chave_telefone VARCHAR(8)
      AS (IF(LENGTH(REGEXP_REPLACE(IFNULL(tel, ''), '[^0-9]', '')) < 8
             OR RIGHT(REGEXP_REPLACE(IFNULL(tel, ''), '[^0-9]', ''), 8) = '00000000', NULL,
             RIGHT(REGEXP_REPLACE(IFNULL(tel, ''), '[^0-9]', ''), 8))) STORED;
  END IF;

  IF NOT EXISTS (SELECT 1 FROM information_schema.statistics
                 WHERE table_schema = DATABASE() AND table_name = 'cadaparelho'
                   AND column_name = 'peraluz_chave_telefone' AND seq_in_index = 1) THEN
    ALTER TABLE cadaparelho ADD INDEX peraluz_chave_telefone (peraluz_chave_telefone);
  END IF;

  IF NOT EXISTS (SELECT 1 FROM information_schema.statistics AS primeira
                 JOIN information_schema.statistics AS segunda
                   ON segunda.table_schema = primeira.table_schema
                  AND segunda.table_name = primeira.table_name
                  AND segunda.index_name = primeira.index_name
                 WHERE primeira.table_schema = DATABASE() AND primeira.table_name = 'cadcomunicado'
                   AND primeira.column_name = 'cnpj' AND primeira.seq_in_index = 1
                   AND segunda.column_name = 'DtLido' AND segunda.seq_in_index = 2) THEN
    -- Um cnpj de texto longo (TEXT) só entra no índice pelo começo.
    IF EXISTS (SELECT 1 FROM information_schema.columns
               WHERE table_schema = DATABASE() AND table_name = 'cadcomunicado'
                 AND column_name = 'cnpj' AND data_type IN ('tinytext', 'text', 'mediumtext', 'longtext',
                                                            'tinyblob', 'blob', 'mediumblob', 'longblob')) THEN
      ALTER TABLE cadcomunicado ADD INDEX peraluz_comunicados_lidos (cnpj(32), DtLido);
    ELSE
      ALTER TABLE cadcomunicado ADD INDEX peraluz_comunicados_lidos (cnpj, DtLido);
    END IF;
  END IF;
END//

DELIMITER ;

CALL peraluz_indices();
DROP PROCEDURE peraluz_indices;
