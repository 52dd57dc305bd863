-- Um usuário da nuvem por escola, que só grava as linhas do CNPJ da sua escola
--
-- Opcional, para quem administra a nuvem. Sem isto, o usuário de uma escola
-- grava (e apaga) as notas e os comunicados de qualquer escola: um
-- peraluz.ini que vaze reescreve as notas de outra. Com isto, em `notas`,
-- em `cadcomunicado` e em `peraluz_chaves_das_escolas` (as chaves de
-- telefone de cada escola, veja indices.sql):
--
-- - cada usuário listado em peraluz_escolas só insere, altera e apaga as
--   linhas cujo cnpj é o da sua escola (os mesmos dígitos, com ou sem
--   pontuação e zeros à esquerda); o resto o servidor recusa com "Este
--   usuário só grava as linhas do CNPJ da sua escola";
-- - cada usuário listado em peraluz_qualquer_escola (o do aplicativo dos
--   responsáveis, que anota as datas de leitura, e o do administrador) grava
--   qualquer linha;
-- - qualquer outro usuário não grava nada nessas tabelas: o servidor recusa
--   com "Este usuário não está em peraluz_escolas nem em
--   peraluz_qualquer_escola". Um usuário esquecido fica sem gravar, nunca
--   grava as linhas de todas as escolas.
--
-- O Peraluz funciona sem mudança nenhuma com um usuário de escola.
--
-- São gatilhos nas próprias tabelas, não views: o Peraluz lê da tabela o
-- motor e as chaves (a publicação das notas é uma transação só numa tabela
-- InnoDB, e apaga pela chave primária), o que uma view esconderia.
--
-- Rode no banco da nuvem, como administrador (com o log binário ligado, o
-- administrador precisa de SUPER, ou o servidor de
-- log_bin_trust_function_creators=1, para criar a função); rodar de novo não
-- perde as listas:
--
--   mariadb app < usuario-por-escola.sql
--
-- O usuário que roda o script entra em peraluz_qualquer_escola. Antes de
-- tudo, ponha lá o usuário do aplicativo dos responsáveis (troque o nome):
--
--   INSERT INTO app.peraluz_qualquer_escola (usuario) VALUES ('aplicativo');
--
-- Depois, para cada escola (troque o usuário, a senha, o banco e o CNPJ):
--
--   CREATE USER 'escola_x'@'%' IDENTIFIED BY 'senha-da-escola-x';
--   GRANT SELECT, DELETE ON app.cadaparelho TO 'escola_x'@'%';
--   GRANT SELECT, INSERT ON app.cadcomunicado TO 'escola_x'@'%';
--   GRANT SELECT, INSERT, DELETE ON app.notas TO 'escola_x'@'%';
--   -- com indices.sql, o resumo das notas e o dos aparelhos de cada
--   -- escola, e a view dos gatilhos deles (que o usuário da escola não vê):
--   GRANT SELECT ON app.peraluz_notas_resumo TO 'escola_x'@'%';
--   GRANT SELECT ON app.peraluz_notas_resumo_falhas TO 'escola_x'@'%';
--   GRANT SELECT ON app.peraluz_aparelhos_resumo TO 'escola_x'@'%';
--   GRANT SELECT ON app.peraluz_aparelhos_resumo_falhas TO 'escola_x'@'%';
--   GRANT SELECT ON app.peraluz_gatilhos_dos_resumos TO 'escola_x'@'%';
--   GRANT SELECT, INSERT, DELETE ON app.peraluz_chaves_das_escolas TO 'escola_x'@'%';
--   INSERT INTO app.peraluz_escolas (usuario, cnpj) VALUES ('escola_x', '12.345.678/0001-90');
--
-- Nas duas listas vai o nome do usuário como o CREATE USER o deu, sem o
-- "@host", com maiúsculas e minúsculas como estão ('Escola_X' e 'escola_x'
-- são dois usuários); um nome com @ vai inteiro ('diretor@escola.br'). O
-- gatilho confere o nome que o cliente deu ao entrar (USER(), cortado no
-- último @, que separa a máquina), porque dentro de um gatilho
-- CURRENT_USER() é o dono do gatilho, não quem grava.
--
-- Nunca dê a um usuário de escola direito nenhum em peraluz_escolas ou em
-- peraluz_qualquer_escola, nem direitos no banco inteiro (GRANT ... ON
-- app.*), que incluiriam essas tabelas: quem pudesse mudá-las escolheria a
-- escola.
--
-- O que isto não cobre: a lista de aparelhos (cadaparelho) é nacional e não
-- tem CNPJ, e a exclusão de um aparelho pela janela (Ctrl+Delete) vale para
-- qualquer aparelho. Quem não quiser que as escolas excluam aparelhos tira o
-- DELETE em cadaparelho; a exclusão pela janela passa a mostrar a recusa do
-- servidor. A leitura também não muda: o MariaDB dá direitos por tabela, não
-- por linha, e cada escola lê as três tabelas inteiras, de todas as escolas:
-- em cadaparelho, o IMEI, o telefone e o nome do responsável de cada aparelho
-- do país (o Peraluz precisa da lista inteira para casar os telefones dos
-- alunos); em cadcomunicado, o texto, os IMEIs e as datas de leitura dos
-- comunicados de todas as escolas; em notas, os nomes dos alunos e as notas
-- de todas as escolas; em peraluz_chaves_das_escolas, os oito últimos
-- dígitos dos telefones dos responsáveis de todas as escolas (o Peraluz confere o que a nuvem guarda da sua
-- publicação). Uma view por escola esconderia o resto, mas o Peraluz perderia
-- o que lê da tabela (veja acima).

CREATE TABLE IF NOT EXISTS peraluz_escolas (
  usuario VARCHAR(128) NOT NULL PRIMARY KEY,
  cnpj VARCHAR(20) NOT NULL
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS peraluz_qualquer_escola (
  usuario VARCHAR(128) NOT NULL PRIMARY KEY
) ENGINE=InnoDB;

-- A mesma definição de indices.sql, que também a faz.
CREATE TABLE IF NOT EXISTS peraluz_chaves_das_escolas (
  cnpj VARCHAR(20) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  chave CHAR(8) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  PRIMARY KEY (cnpj, chave)
) ENGINE=InnoDB;

-- Quem roda o script continua gravando.
INSERT IGNORE INTO peraluz_qualquer_escola (usuario)
  VALUES (SUBSTRING(CURRENT_USER(), 1, CHAR_LENGTH(CURRENT_USER())
                    - CHAR_LENGTH(SUBSTRING_INDEX(CURRENT_USER(), '@', -1)) - 1));

DROP FUNCTION IF EXISTS peraluz_cnpj_da_escola;
DROP FUNCTION IF EXISTS peraluz_recusa;
DROP TRIGGER IF EXISTS peraluz_notas_insere;
DROP TRIGGER IF EXISTS peraluz_notas_altera;
DROP TRIGGER IF EXISTS peraluz_notas_apaga;
DROP TRIGGER IF EXISTS peraluz_comunicados_insere;
DROP TRIGGER IF EXISTS peraluz_comunicados_altera;
DROP TRIGGER IF EXISTS peraluz_comunicados_apaga;
DROP TRIGGER IF EXISTS peraluz_chaves_insere;
DROP TRIGGER IF EXISTS peraluz_chaves_altera;
DROP TRIGGER IF EXISTS peraluz_chaves_apaga;

DELIMITER //

-- Por que quem grava não pode gravar uma linha com esse cnpj; NULL quando
-- pode. O nome é o de USER() até o último @ (o que vem depois é a máquina),
-- comparado byte a byte, como o servidor compara os nomes dos usuários.
CREATE FUNCTION peraluz_recusa(cnpj_da_linha VARCHAR(40)) RETURNS VARCHAR(128)
  READS SQL DATA
BEGIN
  DECLARE quem VARCHAR(255) DEFAULT SUBSTRING(USER(), 1, CHAR_LENGTH(USER())
                                              - CHAR_LENGTH(SUBSTRING_INDEX(USER(), '@', -1)) - 1);
  DECLARE da_escola VARCHAR(20);
  IF EXISTS (SELECT 1 FROM peraluz_qualquer_escola q WHERE BINARY q.usuario = BINARY quem) THEN
    RETURN NULL;
  END IF;
  SET da_escola = (SELECT e.cnpj FROM peraluz_escolas e WHERE BINARY e.usuario = BINARY quem);
  IF da_escola IS NULL THEN
    RETURN 'Este usuário não está em peraluz_escolas nem em peraluz_qualquer_escola';
  END IF;
  IF cnpj_da_linha IS NOT NULL
     AND TRIM(LEADING '0' FROM REGEXP_REPLACE(cnpj_da_linha, '[^0-9]', ''))
       = TRIM(LEADING '0' FROM REGEXP_REPLACE(da_escola, '[^0-9]', ''))
     AND REGEXP_REPLACE(da_escola, '[^1-9]', '') <> '' THEN
    RETURN NULL;
  END IF;
  RETURN 'Este usuário só grava as linhas do CNPJ da sua escola';
END//

CREATE TRIGGER peraluz_notas_insere BEFORE INSERT ON notas FOR EACH ROW
BEGIN
  DECLARE recusa VARCHAR(128) DEFAULT peraluz_recusa(NEW.cnpj);
  IF recusa IS NOT NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = recusa;
  END IF;
END//

CREATE TRIGGER peraluz_notas_altera BEFORE UPDATE ON notas FOR EACH ROW
BEGIN
  DECLARE recusa VARCHAR(128) DEFAULT COALESCE(peraluz_recusa(OLD.cnpj), peraluz_recusa(NEW.cnpj));
  IF recusa IS NOT NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = recusa;
  END IF;
END//

CREATE TRIGGER peraluz_notas_apaga BEFORE DELETE ON notas FOR EACH ROW
BEGIN
  DECLARE recusa VARCHAR(128) DEFAULT peraluz_recusa(OLD.cnpj);
  IF recusa IS NOT NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = recusa;
  END IF;
END//

CREATE TRIGGER peraluz_comunicados_insere BEFORE INSERT ON cadcomunicado FOR EACH ROW
BEGIN
  DECLARE recusa VARCHAR(128) DEFAULT peraluz_recusa(NEW.cnpj);
  IF recusa IS NOT NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = recusa;
  END IF;
END//

CREATE TRIGGER peraluz_comunicados_altera BEFORE UPDATE ON cadcomunicado FOR EACH ROW
BEGIN
  DECLARE recusa VARCHAR(128) DEFAULT COALESCE(peraluz_recusa(OLD.cnpj), peraluz_recusa(NEW.cnpj));
  IF recusa IS NOT NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = recusa;
  END IF;
END//

CREATE TRIGGER peraluz_comunicados_apaga BEFORE DELETE ON cadcomunicado FOR EACH ROW
BEGIN
  DECLARE recusa VARCHAR(128) DEFAULT peraluz_recusa(OLD.cnpj);
  IF recusa IS NOT NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = recusa;
  END IF;
END//

CREATE TRIGGER peraluz_chaves_insere BEFORE INSERT ON peraluz_chaves_das_escolas FOR EACH ROW
BEGIN
  DECLARE recusa VARCHAR(128) DEFAULT peraluz_recusa(NEW.cnpj);
  IF recusa IS NOT NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = recusa;
  END IF;
END//

CREATE TRIGGER peraluz_chaves_altera BEFORE UPDATE ON peraluz_chaves_das_escolas FOR EACH ROW
BEGIN
  DECLARE recusa VARCHAR(128) DEFAULT COALESCE(peraluz_recusa(OLD.cnpj), peraluz_recusa(NEW.cnpj));
  IF recusa IS NOT NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = recusa;
  END IF;
END//

CREATE TRIGGER peraluz_chaves_apaga BEFORE DELETE ON peraluz_chaves_das_escolas FOR EACH ROW
BEGIN
  DECLARE recusa VARCHAR(128) DEFAULT peraluz_recusa(OLD.cnpj);
  IF recusa IS NOT NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = recusa;
  END IF;
END//

DELIMITER ;
