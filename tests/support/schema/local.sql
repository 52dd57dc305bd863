-- The school management system's tables, as far as Peraluz reads and writes
-- them. cadcomunicado comes without dtParaEnvio and envioImediato: Peraluz
-- adds those two columns at start-up.

CREATE TABLE cadempresa (
  codempresa INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  fantasia VARCHAR(100),
  razaosocial VARCHAR(150),
  cnpj VARCHAR(20)
);

CREATE TABLE cadcliente (
  codcli INT NOT NULL PRIMARY KEY,
  cliente VARCHAR(100) NOT NULL,
  pai VARCHAR(100),
  Mae VARCHAR(100),
  telpai VARCHAR(30),
  telemppai VARCHAR(30),
  telcontatopai VARCHAR(30),
  telmae VARCHAR(30),
  telampmae VARCHAR(30),
  telcontatomae VARCHAR(30),
  resp_fone VARCHAR(30),
  resp_celular VARCHAR(30),
  tel1 VARCHAR(30),
  tel2 VARCHAR(30),
  tel3 VARCHAR(30),
  telcontato VARCHAR(30),
  IMEIPai VARCHAR(60),
  IMEIMae VARCHAR(60),
  IMEIResponsavel VARCHAR(60),
  dtnascimento DATE
);

CREATE TABLE cadturmas (
  codturmas INT NOT NULL PRIMARY KEY,
  turma VARCHAR(60) NOT NULL,
  turno VARCHAR(20),
  codperiodoletivo INT NOT NULL
);

CREATE TABLE cadmatricula (
  codmatricula INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  codcli INT NOT NULL,
  periodoletivo INT NOT NULL,
  codturma INT NOT NULL,
  numchamada INT,
  status VARCHAR(20) NOT NULL DEFAULT 'cursando',
  KEY matricula_ano (periodoletivo, codcli)
);

CREATE TABLE caddisciplina (
  coddisciplina INT NOT NULL PRIMARY KEY,
  disciplina VARCHAR(80) NOT NULL,
  ordemboletim INT
);

CREATE TABLE notas (
  codnota INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  codcli INT NOT NULL,
  coddisciplina INT NOT NULL,
  codturma INT NOT NULL,
  codperiodo INT NOT NULL,
  m1 DECIMAL(5,2),
  m2 DECIMAL(5,2),
  m3 DECIMAL(5,2),
  m4 DECIMAL(5,2),
  media DECIMAL(5,2),
  recuperacao DECIMAL(5,2),
  premio VARCHAR(40),
  situacao VARCHAR(40),
  KEY notas_aluno (codperiodo, codcli)
);

CREATE TABLE cadparametos (
  codparametro INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  DtDigBimestre1 DATE,
  DtDigBimestre2 DATE,
  DtDigBimestre3 DATE,
  DtDigBimestre4 DATE,
  DtDigResultadoFinal DATE,
  DtLimDigPremio DATE
);

CREATE TABLE cadcomunicado (
  codcomunicado INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Comunicado TEXT,
  dtComunicado DATE,
  HrComunicado TIME,
  Ativo CHAR(1),
  CodCli INT,
  IMEI VARCHAR(60),
  cnpj VARCHAR(20),
  Enviado CHAR(1) DEFAULT 'N',
  DtLido DATE,
  HrLido TIME
);
