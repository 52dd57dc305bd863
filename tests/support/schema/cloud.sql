-- The cloud tables that the guardians' app reads and Peraluz writes.

CREATE TABLE cadaparelho (
  codaparelho INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  imei VARCHAR(60),
  tel VARCHAR(30),
  responsavel VARCHAR(100),
  dtcadastro DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE cadcomunicado (
  id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Comunicado TEXT,
  dtComunicado DATE,
  HrComunicado TIME,
  Ativo CHAR(1),
  CodCli VARCHAR(20),
  DtLido DATE,
  HrLido TIME,
  cnpj VARCHAR(20),
  IMEI VARCHAR(60),
  dtParaEnvio DATE,
  envioImediato CHAR(1),
  Enviado CHAR(1)
);

CREATE TABLE notas (
  id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  fantasia VARCHAR(100),
  cnpj VARCHAR(20),
  imeiPai VARCHAR(60),
  imeiMae VARCHAR(60),
  imeiResponsavel VARCHAR(60),
  codcli VARCHAR(20),
  cliente VARCHAR(100),
  disciplina VARCHAR(80),
  m1 DECIMAL(5,2),
  m2 DECIMAL(5,2),
  m3 DECIMAL(5,2),
  m4 DECIMAL(5,2),
  media DECIMAL(5,2),
  recuperacao DECIMAL(5,2),
  premio VARCHAR(40),
  situacao VARCHAR(40),
  turma VARCHAR(60),
  turno VARCHAR(20),
  codperiodo INT,
  DtDigBimestre1 DATE,
  DtDigBimestre2 DATE,
  DtDigBimestre3 DATE,
  DtDigBimestre4 DATE,
  DtDigResultadoFinal DATE,
  DtLimDigPremio DATE,
  ordemboletim INT,
  KEY notas_escola (cnpj)
);
