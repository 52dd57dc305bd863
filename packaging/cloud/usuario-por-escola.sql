-- Um usuário da nuvem por escola, que só grava as linhas do CNPJ da sua escola
--
-- Opcional, para quem administra a nuvem. Sem isto, o usuário de uma escola
-- grava (e apaga) as notas e os comunicados de qualquer escola: um
-- peraluz.ini que vaze reescreve as notas de outra. Com isto, cada usuário
-- listado em peraluz_escolas só insere, altera e apaga em `notas` e em
-- `cadcomunicado` as linhas cujo cnpj é o da sua escola (os mesmos dígitos,
-- com ou sem pontuação e zeros à esquerda); o resto o servidor recusa com
-- "Este usuário só grava as linhas do CNPJ da sua escola". O Peraluz funciona
-- sem mudança nenhuma com um usuário assim.
--
-- São gatilhos nas próprias tabelas, não views: o Peraluz lê da tabela o
-- motor e as chaves (a publicação das notas é uma transação só numa tabela
-- InnoDB, e apaga pela chave primária), o que uma view esconderia.
--
-- Rode uma vez no banco da nuvem, como administrador (com o log binário
-- ligado, o administrador precisa de SUPER, ou o servidor de
-- log_bin_trust_function_creators=1, para criar a função):
--
--   mariadb app < usuario-por-escola.sql
--
-- Depois, para cada escola (troque o usuário, a senha, o banco e o CNPJ):
--
--   CREATE USER 'escola_x'@'%' IDENTIFIED BY 'senha-da-escola-x';
--   GRANT SELECT, DELETE ON app.cadaparelho TO 'escola_x'@'%';
--   GRANT SELECT, INSERT ON app.cadcomunicado TO 'escola_x'@'%';
--   GRANT SELECT, INSERT, DELETE ON app.notas TO 'escola_x'@'%';
--   INSERT INTO app.peraluz_escolas (usuario, cnpj) VALUES ('escola_x', '12.345.678/0001-90');
--
-- Nunca dê a um usuário de escola direito nenhum em peraluz_escolas, nem
-- direitos no banco inteiro (GRANT ... ON app.*), que incluiriam essa tabela:
-- quem pudesse mudá-la escolheria a escola. Um usuário que não está em
-- peraluz_escolas (o do administrador, o do aplicativo) grava como antes; por
-- isso cada usuário de escola precisa da sua linha. Usuários anônimos (nome
-- vazio) não devem existir na nuvem: o nome que o gatilho confere é o que o
-- cliente deu ao entrar (USER()), porque dentro de um gatilho CURRENT_USER()
-- é o dono do gatilho, não quem grava.
--
-- O que isto não cobre: a lista de aparelhos (cadaparelho) é nacional e não
-- tem CNPJ, e a exclusão de um aparelho pela janela (Ctrl+Delete) vale para
-- qualquer aparelho. Quem não quiser que as escolas excluam aparelhos tira o
-- DELETE em cadaparelho; a exclusão pela janela passa a mostrar a recusa do
-- servidor. A leitura também não muda: cada escola lê as tabelas inteiras,
-- como o Peraluz precisa para casar os aparelhos.

CREATE TABLE IF NOT EXISTS peraluz_escolas (
  usuario VARCHAR(128) NOT NULL PRIMARY KEY,
  cnpj VARCHAR(20) NOT NULL
) ENGINE=InnoDB;

DROP FUNCTION IF EXISTS peraluz_cnpj_da_escola;
DROP TRIGGER IF EXISTS peraluz_notas_insere;
DROP TRIGGER IF EXISTS peraluz_notas_altera;
DROP TRIGGER IF EXISTS peraluz_notas_apaga;
DROP TRIGGER IF EXISTS peraluz_comunicados_insere;
DROP TRIGGER IF EXISTS peraluz_comunicados_altera;
DROP TRIGGER IF EXISTS peraluz_comunicados_apaga;

DELIMITER //

-- Se quem grava é o usuário de uma escola, se o cnpj da linha é o dela:
-- NULL quando quem grava não é usuário de escola (grava qualquer linha),
-- 1 quando é o CNPJ da escola, 0 quando não é.
CREATE FUNCTION peraluz_cnpj_da_escola(cnpj_da_linha VARCHAR(40)) RETURNS TINYINT
  READS SQL DATA
BEGIN
  DECLARE da_escola VARCHAR(20);
  SET da_escola = (SELECT e.cnpj FROM peraluz_escolas e
                   WHERE e.usuario = SUBSTRING_INDEX(USER(), '@', 1));
  IF da_escola IS NULL THEN
    RETURN NULL;
  END IF;
  RETURN cnpj_da_linha IS NOT NULL
    AND TRIM(LEADING '0' FROM REGEXP_REPLACE(cnpj_da_linha, '[^0-9]', ''))
      = TRIM(LEADING '0' FROM REGEXP_REPLACE(da_escola, '[^0-9]', ''))
    AND REGEXP_REPLACE(da_escola, '[^1-9]', '') <> '';
END//

CREATE TRIGGER peraluz_notas_insere BEFORE INSERT ON notas FOR EACH ROW
BEGIN
  IF peraluz_cnpj_da_escola(NEW.cnpj) = 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Este usuário só grava as linhas do CNPJ da sua escola';
  END IF;
END//

CREATE TRIGGER peraluz_notas_altera BEFORE UPDATE ON notas FOR EACH ROW
BEGIN
  IF peraluz_cnpj_da_escola(OLD.cnpj) = 0 OR peraluz_cnpj_da_escola(NEW.cnpj) = 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Este usuário só grava as linhas do CNPJ da sua escola';
  END IF;
END//

CREATE TRIGGER peraluz_notas_apaga BEFORE DELETE ON notas FOR EACH ROW
BEGIN
  IF peraluz_cnpj_da_escola(OLD.cnpj) = 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Este usuário só grava as linhas do CNPJ da sua escola';
  END IF;
END//

CREATE TRIGGER peraluz_comunicados_insere BEFORE INSERT ON cadcomunicado FOR EACH ROW
BEGIN
  IF peraluz_cnpj_da_escola(NEW.cnpj) = 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Este usuário só grava as linhas do CNPJ da sua escola';
  END IF;
END//

CREATE TRIGGER peraluz_comunicados_altera BEFORE UPDATE ON cadcomunicado FOR EACH ROW
BEGIN
  IF peraluz_cnpj_da_escola(OLD.cnpj) = 0 OR peraluz_cnpj_da_escola(NEW.cnpj) = 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Este usuário só grava as linhas do CNPJ da sua escola';
  END IF;
END//

CREATE TRIGGER peraluz_comunicados_apaga BEFORE DELETE ON cadcomunicado FOR EACH ROW
BEGIN
  IF peraluz_cnpj_da_escola(OLD.cnpj) = 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Este usuário só grava as linhas do CNPJ da sua escola';
  END IF;
END//

DELIMITER ;
