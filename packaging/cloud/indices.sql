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
--   - em notas, se cnpj é uma coluna de texto, a coluna gerada (STORED)
--     peraluz_cnpj_numero, o número que o servidor lê em cnpj, e um índice
--     nela: a primeira publicação de uma escola e a de todas as notas, uma
--     vez por dia, acham as linhas da escola pelo número do CNPJ (com zeros à
--     esquerda, brancos e tudo), e sem a coluna o servidor lê para isso as
--     notas de todas as escolas;
--   - com essa coluna, as tabelas peraluz_notas_resumo e
--     peraluz_notas_resumo_falhas e três gatilhos em notas
--     (peraluz_notas_inclusao, peraluz_notas_edicao, peraluz_notas_exclusao)
--     que contam, por número de CNPJ, as gravações em notas: a conferência
--     de cada hora lê uma linha dela em vez de todas as notas da escola. Cada
--     gravação em notas grava também uma linha do resumo;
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
-- A coluna de notas refaz a tabela: numa nuvem de 2 milhões de notas leva uns
-- 12 s, durante os quais as gravações em notas esperam; rode fora do horário
-- das escolas.
--
-- As colunas novas aparecem em "SELECT * FROM cadaparelho" e
-- "SELECT * FROM notas". Quem grava nessas tabelas com INSERT sem a lista de
-- colunas (INSERT INTO cadaparelho VALUES (...)) passa a ser recusado:
-- confira o aplicativo dos responsáveis antes. Nenhum valor de cnpj faz a
-- coluna de notas recusar uma linha, em nenhum sql_mode (STRICT_ALL_TABLES
-- também). Para desfazer:
--
--   ALTER TABLE cadaparelho DROP COLUMN peraluz_chave_telefone;
--   DROP TRIGGER peraluz_notas_inclusao; DROP TRIGGER peraluz_notas_edicao;
--   DROP TRIGGER peraluz_notas_exclusao;
--   DROP TABLE peraluz_notas_resumo, peraluz_notas_resumo_falhas;
--   ALTER TABLE notas DROP COLUMN peraluz_cnpj_numero;
--   DROP TABLE peraluz_chaves_das_escolas;
--   DROP VIEW peraluz_gatilhos_dos_resumos;
--
-- A mesma tabela é feita por usuario-por-escola.sql (que a protege por
-- escola), com a mesma definição: os dois podem rodar em qualquer ordem.

CREATE TABLE IF NOT EXISTS peraluz_chaves_das_escolas (
  cnpj VARCHAR(20) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  chave CHAR(8) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  PRIMARY KEY (cnpj, chave)
) ENGINE=InnoDB;

DROP PROCEDURE IF EXISTS peraluz_indices;
DROP PROCEDURE IF EXISTS peraluz_gatilho;

DELIMITER //

CREATE PROCEDURE peraluz_indices()
  MODIFIES SQL DATA
BEGIN
  IF NOT EXISTS (SELECT 1 FROM information_schema.statistics
                 WHERE table_schema = DATABASE() AND table_name = 'notas'
                   AND column_name = 'cnpj' AND seq_in_index = 1) THEN
    ALTER TABLE notas ADD INDEX peraluz_notas_cnpj (cnpj);
  END IF;

  IF EXISTS (SELECT 1 FROM information_schema.columns
             WHERE table_schema = DATABASE() AND table_name = 'notas' AND column_name = 'cnpj'
               AND data_type IN ('char', 'varchar', 'tinytext', 'text', 'mediumtext', 'longtext'))
     AND NOT EXISTS (SELECT 1 FROM information_schema.columns
                     WHERE table_schema = DATABASE() AND table_name = 'notas'
                       AND column_name = 'peraluz_cnpj_numero') THEN
    -- O servidor compara cnpj com um número convertendo o texto em número:
    -- brancos e zeros à esquerda não contam, o que vem depois do número
    -- também não, um texto sem número é zero. A coluna guarda esse mesmo
    -- número, convertido pelo próprio servidor, sempre que o texto começa
    -- por um número de até 25 caracteres (sinal, ponto e expoente de um
    -- dígito contados), sem nada antes: o CNPJ de todas as escolas, com ou
    -- sem pontos, barra e traço. Um texto que começa por uma letra ou um
    -- símbolo (ou vazio) é zero. Em qualquer outro caso (brancos à esquerda,
    -- um número comprido, um expoente longo) a coluna guarda -1, e o Peraluz
    -- pergunta ao servidor, só por essas linhas, o que ele lê nelas; nenhum
    -- CNPJ é -1. Assim a conversão nunca passa do que a coluna guarda nem
    -- avisa de nada: nenhuma gravação é recusada por causa dela. (O MySQL
    -- compara texto com número em ponto flutuante, não em decimal: lá um
    -- texto como 12345678000190.0001 é o CNPJ para o servidor e não para a
    -- coluna, e uma linha assim fica de fora.)
    ALTER TABLE notas ADD COLUMN peraluz_cnpj_numero DECIMAL(65,30)
      AS (CASE
            WHEN cnpj IS NULL THEN NULL
            WHEN cnpj = '' OR cnpj REGEXP '^[!-*,/:-~]' THEN 0
            WHEN LENGTH(REGEXP_SUBSTR(cnpj, '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?')) <= 25
                 AND REGEXP_SUBSTR(cnpj, '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?')
                     REGEXP '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9])?$'
              THEN CAST(REGEXP_SUBSTR(cnpj, '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?')
                        AS DECIMAL(65,30))
            ELSE -1
          END) STORED;
  END IF;

  IF EXISTS (SELECT 1 FROM information_schema.columns
             WHERE table_schema = DATABASE() AND table_name = 'notas'
               AND column_name = 'peraluz_cnpj_numero')
     AND NOT EXISTS (SELECT 1 FROM information_schema.statistics
                     WHERE table_schema = DATABASE() AND table_name = 'notas'
                       AND column_name = 'peraluz_cnpj_numero' AND seq_in_index = 1) THEN
    ALTER TABLE notas ADD INDEX peraluz_cnpj_numero (peraluz_cnpj_numero);
  END IF;

  -- O resumo das notas de cada escola: um número que toda gravação em notas
  -- (de qualquer programa) faz crescer, por número de CNPJ. Uma escola cujo
  -- resumo não mudou desde a sua última publicação não tem o que conferir: a
  -- conferência de cada hora lê uma linha dele em vez das notas da escola.
  -- Os gatilhos nunca recusam uma gravação: uma falha no resumo (a tabela
  -- apagada, uma espera longa demais) fica sem efeito, e o Peraluz, que
  -- confere também a contagem das linhas da escola, os gatilhos e as
  -- tabelas, volta a ler as notas quando não pode confiar no resumo.
  IF EXISTS (SELECT 1 FROM information_schema.columns
             WHERE table_schema = DATABASE() AND table_name = 'notas'
               AND column_name = 'peraluz_cnpj_numero') THEN
    CREATE TABLE IF NOT EXISTS peraluz_notas_resumo (
      numero DECIMAL(65,30) NOT NULL PRIMARY KEY,
      versao BIGINT UNSIGNED NOT NULL
    ) ENGINE=InnoDB;
    -- Cada vez que um gatilho não pôde gravar no resumo, uma linha aqui: o
    -- Peraluz não confia num resumo que perdeu uma gravação.
    CREATE TABLE IF NOT EXISTS peraluz_notas_resumo_falhas (
      id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
      em DATETIME NOT NULL
    ) ENGINE=InnoDB;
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

-- Um gatilho de um resumo, se as tabelas do resumo (`resumo` e a das suas
-- falhas) existem e ele não. O MySQL não cria gatilhos por PREPARE (erro
-- 1295): lá os resumos ficam sem gatilhos, e o Peraluz lê as notas e os
-- aparelhos da escola a cada hora, como sem eles.
CREATE PROCEDURE peraluz_gatilho(nome VARCHAR(64), resumo VARCHAR(64), corpo TEXT)
  MODIFIES SQL DATA
BEGIN
  DECLARE CONTINUE HANDLER FOR 1295 BEGIN END;
  IF (SELECT COUNT(*) FROM information_schema.tables
      WHERE table_schema = DATABASE()
        AND table_name IN (resumo, CONCAT(resumo, '_falhas'))) = 2
     AND NOT EXISTS (SELECT 1 FROM information_schema.triggers
                     WHERE trigger_schema = DATABASE() AND trigger_name = nome) THEN
    SET @peraluz_gatilho = corpo;
    PREPARE comando FROM @peraluz_gatilho;
    EXECUTE comando;
    DEALLOCATE PREPARE comando;
  END IF;
END//

DELIMITER ;

CALL peraluz_indices();
DROP PROCEDURE peraluz_indices;

CALL peraluz_gatilho('peraluz_notas_inclusao', 'peraluz_notas_resumo',
  'CREATE TRIGGER peraluz_notas_inclusao AFTER INSERT ON notas FOR EACH ROW
   BEGIN
     DECLARE CONTINUE HANDLER FOR SQLEXCEPTION
       BEGIN
         DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;
         INSERT INTO peraluz_notas_resumo_falhas (em) VALUES (NOW());
       END;
     IF NEW.peraluz_cnpj_numero IS NOT NULL THEN
       INSERT INTO peraluz_notas_resumo (numero, versao) VALUES (NEW.peraluz_cnpj_numero, 1)
         ON DUPLICATE KEY UPDATE versao = versao + 1;
     END IF;
   END');
CALL peraluz_gatilho('peraluz_notas_edicao', 'peraluz_notas_resumo',
  'CREATE TRIGGER peraluz_notas_edicao AFTER UPDATE ON notas FOR EACH ROW
   BEGIN
     DECLARE CONTINUE HANDLER FOR SQLEXCEPTION
       BEGIN
         DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;
         INSERT INTO peraluz_notas_resumo_falhas (em) VALUES (NOW());
       END;
     IF OLD.peraluz_cnpj_numero IS NOT NULL THEN
       INSERT INTO peraluz_notas_resumo (numero, versao) VALUES (OLD.peraluz_cnpj_numero, 1)
         ON DUPLICATE KEY UPDATE versao = versao + 1;
     END IF;
     IF NEW.peraluz_cnpj_numero IS NOT NULL AND NOT NEW.peraluz_cnpj_numero <=> OLD.peraluz_cnpj_numero THEN
       INSERT INTO peraluz_notas_resumo (numero, versao) VALUES (NEW.peraluz_cnpj_numero, 1)
         ON DUPLICATE KEY UPDATE versao = versao + 1;
     END IF;
   END');
CALL peraluz_gatilho('peraluz_notas_exclusao', 'peraluz_notas_resumo',
  'CREATE TRIGGER peraluz_notas_exclusao AFTER DELETE ON notas FOR EACH ROW
   BEGIN
     DECLARE CONTINUE HANDLER FOR SQLEXCEPTION
       BEGIN
         DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;
         INSERT INTO peraluz_notas_resumo_falhas (em) VALUES (NOW());
       END;
     IF OLD.peraluz_cnpj_numero IS NOT NULL THEN
       INSERT INTO peraluz_notas_resumo (numero, versao) VALUES (OLD.peraluz_cnpj_numero, 1)
         ON DUPLICATE KEY UPDATE versao = versao + 1;
     END IF;
   END');

-- O resumo dos aparelhos de cada escola: um número, por CNPJ, que toda
-- gravação em cadaparelho (de qualquer programa) leva à hora dela, em
-- microssegundos (ou um a mais, se não passa do que era), nas escolas que
-- têm a chave de telefone do aparelho, antes ou depois da gravação, e que
-- toda gravação das chaves da escola em peraluz_chaves_das_escolas também
-- leva. Um resumo apagado ou posto de volta de uma cópia antiga nunca
-- volta, depois de uma gravação, a um número que já teve. Uma escola cujo resumo não mudou desde a sua última leitura
-- não tem aparelhos a conferir: a pergunta de cada hora lê uma linha dele em
-- vez dos aparelhos das chaves da escola. Como os das notas, os gatilhos
-- nunca recusam uma gravação: uma falha deixa uma linha em
-- peraluz_aparelhos_resumo_falhas, e o Peraluz, que confere também os
-- gatilhos, as tabelas e um dos aparelhos que lembra (um TRUNCATE não passa
-- pelos gatilhos), volta a ler os aparelhos quando não pode confiar no
-- resumo. (A chave do aparelho vai para o conjunto de caracteres da tabela
-- das chaves: comparada como está, o servidor converteria cada chave da
-- tabela e leria todas em vez de usar o índice.) O mesmo trecho faz um índice em cadcomunicado(cnpj, dtComunicado,
-- DtLido): as datas de leitura de cada hora leem só as linhas lidas dos
-- comunicados dos dias seguidos. Cada gravação em cadaparelho procura a sua chave nas chaves das
-- escolas (pelo índice abaixo) e grava uma linha do resumo por escola que a
-- tem. Para desfazer:
--
--   DROP TRIGGER peraluz_aparelhos_inclusao; DROP TRIGGER peraluz_aparelhos_edicao;
--   DROP TRIGGER peraluz_aparelhos_exclusao; DROP TRIGGER peraluz_chaves_inclusao;
--   DROP TRIGGER peraluz_chaves_edicao; DROP TRIGGER peraluz_chaves_exclusao;
--   DROP TRIGGER peraluz_aparelhos_resumo_inclusao; DROP TRIGGER peraluz_aparelhos_resumo_edicao;
--   DROP TABLE peraluz_aparelhos_resumo, peraluz_aparelhos_resumo_falhas;

DROP PROCEDURE IF EXISTS peraluz_resumo_dos_aparelhos;

DELIMITER //

CREATE PROCEDURE peraluz_resumo_dos_aparelhos()
  MODIFIES SQL DATA
BEGIN
  IF NOT EXISTS (SELECT 1 FROM information_schema.statistics
                 WHERE table_schema = DATABASE() AND table_name = 'peraluz_chaves_das_escolas'
                   AND column_name = 'chave' AND seq_in_index = 1) THEN
    ALTER TABLE peraluz_chaves_das_escolas ADD INDEX peraluz_chaves_por_chave (chave);
  END IF;
  IF EXISTS (SELECT 1 FROM information_schema.columns
             WHERE table_schema = DATABASE() AND table_name = 'cadaparelho'
               AND column_name = 'peraluz_chave_telefone') THEN
    CREATE TABLE IF NOT EXISTS peraluz_aparelhos_resumo (
      cnpj VARCHAR(20) CHARACTER SET ascii COLLATE ascii_bin NOT NULL PRIMARY KEY,
      versao BIGINT UNSIGNED NOT NULL
    ) ENGINE=InnoDB;
    CREATE TABLE IF NOT EXISTS peraluz_aparelhos_resumo_falhas (
      id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
      em DATETIME NOT NULL
    ) ENGINE=InnoDB;
  END IF;
  -- As datas de leitura de cada hora: as linhas da escola dos dias seguidos,
  -- pelo dia do comunicado, com DtLido no índice para que as não lidas nem
  -- sejam buscadas.
  IF NOT EXISTS (SELECT 1 FROM information_schema.statistics AS primeira
                 JOIN information_schema.statistics AS segunda
                   ON segunda.table_schema = primeira.table_schema
                  AND segunda.table_name = primeira.table_name
                  AND segunda.index_name = primeira.index_name
                 WHERE primeira.table_schema = DATABASE() AND primeira.table_name = 'cadcomunicado'
                   AND primeira.column_name = 'cnpj' AND primeira.seq_in_index = 1
                   AND segunda.column_name = 'dtComunicado' AND segunda.seq_in_index = 2) THEN
    IF EXISTS (SELECT 1 FROM information_schema.columns
               WHERE table_schema = DATABASE() AND table_name = 'cadcomunicado'
                 AND column_name = 'cnpj' AND data_type IN ('tinytext', 'text', 'mediumtext', 'longtext',
                                                            'tinyblob', 'blob', 'mediumblob', 'longblob')) THEN
      ALTER TABLE cadcomunicado ADD INDEX peraluz_comunicados_do_dia (cnpj(32), dtComunicado, DtLido);
    ELSE
      ALTER TABLE cadcomunicado ADD INDEX peraluz_comunicados_do_dia (cnpj, dtComunicado, DtLido);
    END IF;
  END IF;
  -- As linhas dos aparelhos das escolas cujo resumo passa a ser feito.
  IF EXISTS (SELECT 1 FROM information_schema.tables
             WHERE table_schema = DATABASE() AND table_name = 'peraluz_aparelhos_resumo') THEN
    INSERT INTO peraluz_aparelhos_resumo (cnpj, versao)
      SELECT DISTINCT cnpj, UNIX_TIMESTAMP(NOW(6)) * 1000000 FROM peraluz_chaves_das_escolas
      ON DUPLICATE KEY UPDATE versao = GREATEST(peraluz_aparelhos_resumo.versao + 1, VALUES(versao));
  END IF;
END//

DELIMITER ;

CALL peraluz_resumo_dos_aparelhos();
DROP PROCEDURE peraluz_resumo_dos_aparelhos;

CALL peraluz_gatilho('peraluz_aparelhos_inclusao', 'peraluz_aparelhos_resumo',
  'CREATE TRIGGER peraluz_aparelhos_inclusao AFTER INSERT ON cadaparelho FOR EACH ROW
   BEGIN
     DECLARE CONTINUE HANDLER FOR SQLEXCEPTION
       BEGIN
         DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;
         INSERT INTO peraluz_aparelhos_resumo_falhas (em) VALUES (NOW());
       END;
     IF NEW.peraluz_chave_telefone IS NOT NULL THEN
       INSERT INTO peraluz_aparelhos_resumo (cnpj, versao)
         SELECT k.cnpj, UNIX_TIMESTAMP(NOW(6)) * 1000000 FROM peraluz_chaves_das_escolas k WHERE k.chave = CONVERT(NEW.peraluz_chave_telefone USING ascii) COLLATE ascii_bin
         ON DUPLICATE KEY UPDATE versao = GREATEST(peraluz_aparelhos_resumo.versao + 1, VALUES(versao));
     END IF;
   END');
CALL peraluz_gatilho('peraluz_aparelhos_edicao', 'peraluz_aparelhos_resumo',
  'CREATE TRIGGER peraluz_aparelhos_edicao AFTER UPDATE ON cadaparelho FOR EACH ROW
   BEGIN
     DECLARE CONTINUE HANDLER FOR SQLEXCEPTION
       BEGIN
         DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;
         INSERT INTO peraluz_aparelhos_resumo_falhas (em) VALUES (NOW());
       END;
     IF OLD.peraluz_chave_telefone IS NOT NULL THEN
       INSERT INTO peraluz_aparelhos_resumo (cnpj, versao)
         SELECT k.cnpj, UNIX_TIMESTAMP(NOW(6)) * 1000000 FROM peraluz_chaves_das_escolas k WHERE k.chave = CONVERT(OLD.peraluz_chave_telefone USING ascii) COLLATE ascii_bin
         ON DUPLICATE KEY UPDATE versao = GREATEST(peraluz_aparelhos_resumo.versao + 1, VALUES(versao));
     END IF;
     IF NEW.peraluz_chave_telefone IS NOT NULL
        AND NOT NEW.peraluz_chave_telefone <=> OLD.peraluz_chave_telefone THEN
       INSERT INTO peraluz_aparelhos_resumo (cnpj, versao)
         SELECT k.cnpj, UNIX_TIMESTAMP(NOW(6)) * 1000000 FROM peraluz_chaves_das_escolas k WHERE k.chave = CONVERT(NEW.peraluz_chave_telefone USING ascii) COLLATE ascii_bin
         ON DUPLICATE KEY UPDATE versao = GREATEST(peraluz_aparelhos_resumo.versao + 1, VALUES(versao));
     END IF;
   END');
CALL peraluz_gatilho('peraluz_aparelhos_exclusao', 'peraluz_aparelhos_resumo',
  'CREATE TRIGGER peraluz_aparelhos_exclusao AFTER DELETE ON cadaparelho FOR EACH ROW
   BEGIN
     DECLARE CONTINUE HANDLER FOR SQLEXCEPTION
       BEGIN
         DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;
         INSERT INTO peraluz_aparelhos_resumo_falhas (em) VALUES (NOW());
       END;
     IF OLD.peraluz_chave_telefone IS NOT NULL THEN
       INSERT INTO peraluz_aparelhos_resumo (cnpj, versao)
         SELECT k.cnpj, UNIX_TIMESTAMP(NOW(6)) * 1000000 FROM peraluz_chaves_das_escolas k WHERE k.chave = CONVERT(OLD.peraluz_chave_telefone USING ascii) COLLATE ascii_bin
         ON DUPLICATE KEY UPDATE versao = GREATEST(peraluz_aparelhos_resumo.versao + 1, VALUES(versao));
     END IF;
   END');
CALL peraluz_gatilho('peraluz_chaves_inclusao', 'peraluz_aparelhos_resumo',
  'CREATE TRIGGER peraluz_chaves_inclusao AFTER INSERT ON peraluz_chaves_das_escolas FOR EACH ROW
   BEGIN
     DECLARE CONTINUE HANDLER FOR SQLEXCEPTION
       BEGIN
         DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;
         INSERT INTO peraluz_aparelhos_resumo_falhas (em) VALUES (NOW());
       END;
     INSERT INTO peraluz_aparelhos_resumo (cnpj, versao) VALUES (NEW.cnpj, UNIX_TIMESTAMP(NOW(6)) * 1000000)
       ON DUPLICATE KEY UPDATE versao = GREATEST(versao + 1, VALUES(versao));
   END');
CALL peraluz_gatilho('peraluz_chaves_edicao', 'peraluz_aparelhos_resumo',
  'CREATE TRIGGER peraluz_chaves_edicao AFTER UPDATE ON peraluz_chaves_das_escolas FOR EACH ROW
   BEGIN
     DECLARE CONTINUE HANDLER FOR SQLEXCEPTION
       BEGIN
         DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;
         INSERT INTO peraluz_aparelhos_resumo_falhas (em) VALUES (NOW());
       END;
     INSERT INTO peraluz_aparelhos_resumo (cnpj, versao) VALUES (OLD.cnpj, UNIX_TIMESTAMP(NOW(6)) * 1000000)
       ON DUPLICATE KEY UPDATE versao = GREATEST(versao + 1, VALUES(versao));
     INSERT INTO peraluz_aparelhos_resumo (cnpj, versao) VALUES (NEW.cnpj, UNIX_TIMESTAMP(NOW(6)) * 1000000)
       ON DUPLICATE KEY UPDATE versao = GREATEST(versao + 1, VALUES(versao));
   END');
CALL peraluz_gatilho('peraluz_chaves_exclusao', 'peraluz_aparelhos_resumo',
  'CREATE TRIGGER peraluz_chaves_exclusao AFTER DELETE ON peraluz_chaves_das_escolas FOR EACH ROW
   BEGIN
     DECLARE CONTINUE HANDLER FOR SQLEXCEPTION
       BEGIN
         DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;
         INSERT INTO peraluz_aparelhos_resumo_falhas (em) VALUES (NOW());
       END;
     INSERT INTO peraluz_aparelhos_resumo (cnpj, versao) VALUES (OLD.cnpj, UNIX_TIMESTAMP(NOW(6)) * 1000000)
       ON DUPLICATE KEY UPDATE versao = GREATEST(versao + 1, VALUES(versao));
   END');
-- Quem grava no resumo, os gatilhos acima ou qualquer outro (uma cópia
-- antiga posta de volta), grava a hora de agora, nunca um número antigo.
CALL peraluz_gatilho('peraluz_aparelhos_resumo_inclusao', 'peraluz_aparelhos_resumo',
  'CREATE TRIGGER peraluz_aparelhos_resumo_inclusao BEFORE INSERT ON peraluz_aparelhos_resumo FOR EACH ROW
   SET NEW.versao = UNIX_TIMESTAMP(NOW(6)) * 1000000');
CALL peraluz_gatilho('peraluz_aparelhos_resumo_edicao', 'peraluz_aparelhos_resumo',
  'CREATE TRIGGER peraluz_aparelhos_resumo_edicao BEFORE UPDATE ON peraluz_aparelhos_resumo FOR EACH ROW
   SET NEW.versao = GREATEST(OLD.versao + 1, UNIX_TIMESTAMP(NOW(6)) * 1000000)');
DROP PROCEDURE peraluz_gatilho;

-- Os gatilhos dos dois resumos para quem não os vê: o servidor só mostra os
-- gatilhos a quem pode fazê-los, e os usuários de usuario-por-escola.sql,
-- sem isto, fariam a cada hora a pergunta de sempre, que lê as linhas da
-- escola. A view lê os gatilhos com os direitos de quem rodou o script (SQL
-- SECURITY DEFINER), só os do banco em uso e só os peraluz_: o nome, a
-- tabela, o evento, a hora em que foram feitos e o corpo, que são os deste
-- arquivo. Nada das linhas de escola nenhuma. Só quem pode apagar e fazer
-- views no banco (o administrador) a troca; o usuário de cada escola precisa
-- só de SELECT nela (veja usuario-por-escola.sql) e, sem ele, segue como
-- sem a view. Rodar o script de novo faz a view de novo no lugar, sem perder
-- os SELECT dados nela. Para desfazer:
--
--   DROP VIEW peraluz_gatilhos_dos_resumos;

CREATE OR REPLACE SQL SECURITY DEFINER VIEW peraluz_gatilhos_dos_resumos AS
  SELECT trigger_name, event_object_table, action_timing, event_manipulation, created, action_statement
  FROM information_schema.triggers
  WHERE trigger_schema = DATABASE() AND LEFT(trigger_name, 8) = 'peraluz_';
