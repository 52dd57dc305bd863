-- The demo school's own database: a small school in Belém with five classes
-- this year and a few from last year. scripts/demo loads it after
-- tests/support/schema/local.sql. Everything is dated from the current year,
-- so the demo never goes stale.

SET NAMES utf8mb4;
SET @ano = YEAR(CURDATE());

INSERT INTO cadempresa (codempresa, fantasia, razaosocial, cnpj) VALUES
 (1, 'COLÉGIO SÃO JOSÉ DE ANCHIETA', 'SOCIEDADE EDUCACIONAL SÃO JOSÉ DE ANCHIETA LTDA', '12.345.678/0001-95');

INSERT INTO cadturmas (codturmas, turma, turno, codperiodoletivo) VALUES
 (21, '4º ANO B', 'VESPERTINO', @ano - 1),
 (22, '8º ANO A', 'MATUTINO', @ano - 1),
 (23, '9º ANO A', 'MATUTINO', @ano - 1),
 (24, '2ª SÉRIE EM', 'NOTURNO', @ano - 1),
 (31, '1º ANO A', 'MATUTINO', @ano),
 (32, '5º ANO B', 'VESPERTINO', @ano),
 (33, '9º ANO A', 'MATUTINO', @ano),
 (34, '1ª SÉRIE EM', 'MATUTINO', @ano),
 (35, '3ª SÉRIE EM', 'NOTURNO', @ano);

-- Phones as the secretaries typed them over the years: with and without the
-- area code, hyphens, spaces, +55, landlines, blanks.
INSERT INTO cadcliente (codcli, cliente, pai, Mae,
  telpai, telemppai, telcontatopai, telmae, telampmae, telcontatomae,
  resp_fone, resp_celular, tel1, tel2, tel3, telcontato,
  IMEIPai, IMEIMae, IMEIResponsavel, dtnascimento) VALUES
 (101, 'ALICE MONTEIRO FARIAS', 'RAFAEL DA SILVA FARIAS', 'CAROLINA MONTEIRO FARIAS',
  '(91) 98245-1180', '(91)3241-0900', NULL, '(91) 98520-3030', '', NULL, NULL, NULL, '3222-4567', '(91) 98245-1180', NULL, NULL,
  NULL, '354672118058039', NULL, MAKEDATE(@ano - 7, 143)),
 (102, 'ARTHUR GONÇALVES PINHEIRO', 'MARCOS GONÇALVES PINHEIRO', 'JULIANA COSTA PINHEIRO',
  '91 98222-7310', NULL, NULL, '91 99140 2288', NULL, '', NULL, NULL, '(91)3249-7788', NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 7, 201)),
 (103, 'BERNARDO LIMA CARDOSO', 'PAULO ROBERTO CARDOSO', 'ELIANE LIMA CARDOSO',
  '', NULL, NULL, '(91) 98177-4402', NULL, NULL, NULL, NULL, NULL, NULL, NULL, '98177-4402',
  NULL, NULL, NULL, MAKEDATE(@ano - 7, 98)),
 (104, 'HELENA D''ÁVILA CORRÊA', 'FERNANDO D''ÁVILA CORRÊA', 'PATRÍCIA MOURA D''ÁVILA',
  '(91) 99988-0412', '(91) 3184-2000', NULL, '', NULL, '(91)98807-1145', NULL, NULL, '3266-1020', NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 7, 260)),
 (105, 'LUÍSA NASCIMENTO BARROS', NULL, 'ADRIANA NASCIMENTO BARROS',
  NULL, NULL, NULL, '99144-5566', NULL, NULL, '3222-1111', '', NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 7, 331)),
 (106, 'MIGUEL ASSUNÇÃO TAVARES', 'SÉRGIO ASSUNÇÃO TAVARES', 'KÁTIA REGINA TAVARES',
  '+55 91 98190-3344', NULL, NULL, '(91) 98190-3345', NULL, NULL, NULL, NULL, '', NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 6, 40)),
 (107, 'SOPHIA RIBEIRO MACHADO', 'ANDRÉ LUIZ MACHADO', 'ROSÂNGELA RIBEIRO MACHADO',
  '(91) 98006-7171', NULL, NULL, '(91) 98134-5521', NULL, NULL, NULL, NULL, '(91)3276-5500', NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 7, 177)),
 (108, 'THÉO BRAGA QUEIROZ', 'HUGO BRAGA QUEIROZ', 'NATÁLIA SOUSA QUEIROZ',
  '   ', NULL, NULL, '98862-0101', '(91) 3352-1499', NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 6, 61)),
 (109, 'BEATRIZ ALMEIDA SARMENTO', 'RICARDO SARMENTO', 'LUCIANA ALMEIDA SARMENTO',
  '(91) 98311-2040', NULL, NULL, '(91) 99202-6611', NULL, NULL, NULL, NULL, '3223-9080', NULL, NULL, NULL,
  NULL, '353320116978441', NULL, MAKEDATE(@ano - 11, 35)),
 (110, 'CAUÃ FERREIRA DA CONCEIÇÃO', NULL, 'ELIZABETH FERREIRA DA CONCEIÇÃO',
  NULL, NULL, NULL, '(11) 94455-1200', NULL, NULL, '(91) 3245-6060', '(91) 98400-1212', NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 11, 188)),
 (111, 'ENZO GABRIEL MENDES LOBATO', 'JOSÉ MARIA LOBATO', 'ROSILENE MENDES LOBATO',
  '987341122', NULL, NULL, '', NULL, NULL, NULL, NULL, '987341122', NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 11, 250)),
 (112, 'ISABELLY CRISTINA PANTOJA', NULL, 'CRISTIANE PANTOJA',
  NULL, NULL, NULL, '(91) 98455-7001', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, '0', NULL, MAKEDATE(@ano - 11, 12)),
 (113, 'PEDRO HENRIQUE RIBEIRO MACHADO', 'ANDRÉ LUIZ MACHADO', 'ROSÂNGELA RIBEIRO MACHADO',
  '98006-7171', NULL, NULL, '91981345521', NULL, NULL, NULL, NULL, '(91)3276-5500', NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 11, 290)),
 (114, 'LARA VITÓRIA SANTANA', 'GILBERTO SANTANA', 'VALÉRIA DOS SANTOS SANTANA',
  '(91) 99260-3030', NULL, '', '(91) 99260-4040', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 11, 77)),
 (115, 'MATHEUS OLIVEIRA BRITO', 'ROBSON OLIVEIRA BRITO', 'DÉBORA BRITO',
  '(91) 98122-9001', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  '867692046561409', NULL, NULL, MAKEDATE(@ano - 10, 30)),
 (116, 'YASMIN DO SOCORRO MORAES', NULL, 'ELAINE DO SOCORRO MORAES',
  NULL, NULL, NULL, '', NULL, NULL, '3222-8890', '988123344', NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 11, 322)),
 (117, 'AMANDA CRISTINA NAZARÉ LOPES', 'CARLOS ALBERTO LOPES', 'MARIA DE NAZARÉ LOPES',
  '(91) 98150-2200', NULL, NULL, '(91) 98150-2211', NULL, NULL, NULL, NULL, '(91) 98877-1300', '(91) 3274-0011', NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 15, 101)),
 (118, 'DAVI LUCAS AZEVEDO', NULL, 'VANESSA AZEVEDO',
  NULL, NULL, NULL, '91 99123 7788', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 15, 212)),
 (119, 'GABRIEL ANTÔNIO SIQUEIRA', 'ANTÔNIO MARCOS SIQUEIRA', 'SILVANA SIQUEIRA',
  '(91)98212-4545', '(91) 3202-5000', NULL, '98212-4546', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 15, 58)),
 (120, 'JOÃO VITOR BAIA FERREIRA', 'RAIMUNDO NONATO FERREIRA', 'ANA LÚCIA BAIA',
  '(91) 3228-4411', NULL, '+55 91 98111-2233', '(91) 98201-0055', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 15, 160)),
 (121, 'LETÍCIA MARQUES DA CUNHA', NULL, 'SIMONE MARQUES DA CUNHA',
  '', NULL, NULL, NULL, NULL, NULL, '', '(91) 99321-0808', NULL, NULL, NULL, NULL,
  NULL, NULL, '352906113235263', MAKEDATE(@ano - 14, 300)),
 (122, 'MARIA EDUARDA QUARESMA', 'JORGE QUARESMA', 'TÂNIA QUARESMA',
  '(91) 98442-3131', NULL, NULL, '(91) 98442-3132', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 15, 19)),
 (123, 'RAFAELA CÂMARA VIEIRA', 'MÁRIO VIEIRA', 'LÍDIA CÂMARA VIEIRA',
  '(91) 99410-2727', NULL, NULL, '', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 15, 237)),
 (124, 'SAMUEL TEIXEIRA GUEDES', 'OTÁVIO GUEDES', 'REGINA TEIXEIRA GUEDES',
  NULL, NULL, NULL, '(91) 98560-4141', '(91)3230-1515', NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 15, 280)),
 (125, 'ANA JÚLIA FONSECA REIS', 'EDSON REIS', 'SANDRA FONSECA REIS',
  '(91) 98023-1919', NULL, NULL, '99301-4455', NULL, NULL, NULL, NULL, '(91) 98023-6060', NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 16, 66)),
 (126, 'BRUNO CÉSAR MAGNO', 'CÉSAR AUGUSTO MAGNO', 'IVONE MAGNO',
  '987001234', NULL, NULL, '(91) 98700-5678', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  '   ', NULL, NULL, MAKEDATE(@ano - 16, 150)),
 (127, 'CAMILA SOARES DE MELO', 'WALTER DE MELO', 'ROSA SOARES',
  '', NULL, NULL, '(91) 98188-2525', NULL, NULL, NULL, NULL, '', NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 16, 205)),
 (128, 'EDUARDO PENA RAMOS', 'ROBERTO PENA RAMOS', 'CLÁUDIA RAMOS',
  '(91)3224-7000', NULL, '(91) 99117-3030', '(91) 99117-4040', NULL, NULL, NULL, NULL, NULL, '3224-7000', '(91) 99117-3030', NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 16, 9)),
 (129, 'GIOVANNA ARAÚJO LEÃO', 'JORGE LUIZ LEÃO', 'FABIANA ARAÚJO LEÃO',
  '(91) 98765-4321', NULL, NULL, '(91) 98765-1234', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 16, 244)),
 (130, 'KAUÃ DE JESUS NUNES', 'JOSÉ DE JESUS NUNES', 'MARLENE NUNES',
  '91 98555 0909', NULL, NULL, NULL, NULL, NULL, NULL, NULL, '91 98555 0909', NULL, NULL, '(91)98555-0909',
  NULL, NULL, NULL, MAKEDATE(@ano - 17, 347)),
 (131, 'MARIANA PESSOA FROTA', 'LEONARDO FROTA', 'HELOÍSA PESSOA FROTA',
  '(91) 99233-1700', NULL, NULL, '(91) 99233-1800', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 16, 118)),
 (132, 'VINÍCIUS BAPTISTA CORDEIRO', NULL, 'GLÓRIA BAPTISTA CORDEIRO',
  NULL, NULL, NULL, '(91) 98040-2323', NULL, NULL, '3251-0044', NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 16, 271)),
 (133, 'ADRIANO SILVA DO ROSÁRIO', NULL, 'FRANCISCA DO ROSÁRIO',
  NULL, NULL, NULL, '', NULL, NULL, NULL, NULL, '(91) 98220-1122', NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 21, 88)),
 (134, 'BRENDA KAROLINE TRINDADE', NULL, 'JOANA TRINDADE',
  NULL, NULL, NULL, NULL, NULL, NULL, '(91) 99156-0078', NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 19, 140)),
 (135, 'DANIEL FURTADO BENTES', 'MANOEL BENTES', 'RAIMUNDA FURTADO',
  '(91) 98013-4000', NULL, NULL, '', NULL, NULL, NULL, NULL, '98013-4400', NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 18, 45)),
 (136, 'ÉRICA MOREIRA SALES', NULL, 'LENA MOREIRA SALES',
  NULL, NULL, NULL, '(91) 98690-5656', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, '867692045956410', NULL, MAKEDATE(@ano - 18, 199)),
 (137, 'FELIPE AUGUSTO CASTRO', 'AUGUSTO CASTRO', 'NEIDE CASTRO',
  '(91)99145-2020', NULL, NULL, '(91) 99145-3030', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 19, 313)),
 (138, 'JÉSSICA LORENA PAIXÃO', NULL, 'LORENA PAIXÃO',
  NULL, NULL, NULL, '987776543', NULL, NULL, '', '', NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 20, 25)),
 (139, 'LUCAS GABRIEL CORRÊA NEVES', 'GABRIEL NEVES', 'SUELY CORRÊA NEVES',
  '(91) 98330-1212', '', NULL, '(91) 98330-1313', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 18, 266)),
 (140, 'WESLEY SANTOS COELHO', NULL, 'ROSILDA SANTOS COELHO',
  NULL, NULL, NULL, '(91) 99800-7744', NULL, NULL, NULL, NULL, '91 99800 7744', NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 18, 230)),
 (141, 'RODRIGO ALVES PIRES', NULL, 'LÚCIA ALVES PIRES',
  NULL, NULL, NULL, '(91) 98333-9090', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, MAKEDATE(@ano - 16, 170));

-- Numbers in each class follow the names; FELIPE (137) also takes the 1ª
-- série's mathematics again (dependência), so he has two classes this year.
-- RODRIGO (141) left at the end of last year.
INSERT INTO cadmatricula (codmatricula, codcli, periodoletivo, codturma, numchamada, status) VALUES
 (1, 109, @ano - 1, 21, 1, 'cursando'),
 (2, 110, @ano - 1, 21, 2, 'cursando'),
 (3, 113, @ano - 1, 21, 3, 'cursando'),
 (4, 117, @ano - 1, 22, 1, 'cursando'),
 (5, 118, @ano - 1, 22, 2, 'cursando'),
 (6, 121, @ano - 1, 22, 3, 'cursando'),
 (7, 125, @ano - 1, 23, 1, 'cursando'),
 (8, 126, @ano - 1, 23, 2, 'cursando'),
 (9, 141, @ano - 1, 23, 3, 'cursando'),
 (10, 134, @ano - 1, 24, 1, 'cursando'),
 (11, 135, @ano - 1, 24, 2, 'cursando'),
 (12, 137, @ano - 1, 24, 3, 'cursando'),

 (101, 101, @ano, 31, 1, 'cursando'),
 (102, 102, @ano, 31, 2, 'cursando'),
 (103, 103, @ano, 31, 3, 'cursando'),
 (104, 104, @ano, 31, 4, 'cursando'),
 (105, 105, @ano, 31, 5, 'cursando'),
 (106, 106, @ano, 31, 6, 'cursando'),
 (107, 107, @ano, 31, 7, 'cursando'),
 (108, 108, @ano, 31, 8, 'cursando'),

 (109, 109, @ano, 32, 1, 'cursando'),
 (110, 110, @ano, 32, 2, 'cursando'),
 (111, 111, @ano, 32, 3, 'cursando'),
 (112, 112, @ano, 32, 4, 'cursando'),
 (113, 114, @ano, 32, 5, 'cursando'),
 (114, 115, @ano, 32, 6, 'cursando'),
 (115, 113, @ano, 32, 7, 'cursando'),
 (116, 116, @ano, 32, 8, 'cursando'),

 (117, 117, @ano, 33, 1, 'cursando'),
 (118, 118, @ano, 33, 2, 'cursando'),
 (119, 119, @ano, 33, 3, 'cursando'),
 (120, 120, @ano, 33, 4, 'cursando'),
 (121, 121, @ano, 33, 5, 'cursando'),
 (122, 122, @ano, 33, 6, 'cursando'),
 (123, 123, @ano, 33, 7, 'transferido'),
 (124, 124, @ano, 33, 8, 'cursando'),

 (125, 125, @ano, 34, 1, 'cursando'),
 (126, 126, @ano, 34, 2, 'cursando'),
 (127, 127, @ano, 34, 3, 'cursando'),
 (128, 128, @ano, 34, 4, 'cursando'),
 (129, 129, @ano, 34, 5, 'cursando'),
 (130, 130, @ano, 34, 6, 'cursando'),
 (131, 131, @ano, 34, 7, 'cursando'),
 (132, 132, @ano, 34, 8, 'cursando'),

 (133, 133, @ano, 35, 1, 'desistente'),
 (134, 134, @ano, 35, 2, 'cursando'),
 (135, 135, @ano, 35, 3, 'cursando'),
 (136, 136, @ano, 35, 4, 'cursando'),
 (137, 137, @ano, 35, 5, 'cursando'),
 (138, 138, @ano, 35, 6, 'transferido'),
 (139, 139, @ano, 35, 7, 'cursando'),
 (140, 140, @ano, 35, 8, 'cursando'),

 (141, 137, @ano, 34, 9, 'cursando');

INSERT INTO caddisciplina (coddisciplina, disciplina, ordemboletim) VALUES
 (1, 'LÍNGUA PORTUGUESA', 1),
 (2, 'MATEMÁTICA', 2),
 (3, 'HISTÓRIA', 4),
 (4, 'GEOGRAFIA', 5),
 (5, 'CIÊNCIAS', 3),
 (6, 'ARTES', 8),
 (7, 'EDUCAÇÃO FÍSICA', NULL),
 (8, 'INGLÊS', 6);

-- This year's grades, made up from the student and subject codes so that
-- the file stays short: marks from 4 to 10 in quarters of a point, the third
-- term not typed in yet for some subjects, the fourth only for a few. The 1º
-- ano has no English; the dependência is mathematics only. Students who left
-- have their first term only.
INSERT INTO notas (codcli, coddisciplina, codturma, codperiodo,
  m1, m2, m3, m4, media, recuperacao, premio, situacao)
SELECT codcli, coddisciplina, codturma, codperiodo,
  m1, m2, m3, m4, media, recuperacao,
  CASE WHEN media >= 8.5 THEN 'MENÇÃO HONROSA' END,
  CASE
    WHEN status <> 'cursando' THEN UPPER(status)
    WHEN media IS NULL THEN IF(MOD(codcli + coddisciplina, 7) = 0, NULL, 'EM CURSO')
    WHEN media >= 6 THEN 'APROVADO'
    WHEN recuperacao IS NULL THEN 'RECUPERAÇÃO'
    WHEN recuperacao >= 6 THEN 'APROVADO'
    ELSE 'REPROVADO'
  END
FROM (
  SELECT b.*,
    IF(media < 6 AND MOD(codcli, 2) = 0, 5 + MOD(codcli + coddisciplina * 2, 21) / 4, NULL) AS recuperacao
  FROM (
    SELECT a.*,
      IF(m4 IS NULL, NULL, ROUND((m1 + m2 + m3 + m4) / 4, 2)) AS media
    FROM (
      SELECT m.codmatricula, m.codcli, d.coddisciplina, m.codturma,
        m.periodoletivo AS codperiodo, m.status,
        4 + MOD(m.codcli * 7 + d.coddisciplina * 3, 25) / 4 AS m1,
        IF(m.status = 'cursando', 4 + MOD(m.codcli * 11 + d.coddisciplina * 5, 25) / 4, NULL) AS m2,
        IF(m.status = 'cursando' AND MOD(m.codcli + d.coddisciplina, 6) <> 0,
           4 + MOD(m.codcli * 13 + d.coddisciplina * 7, 25) / 4, NULL) AS m3,
        IF(m.status = 'cursando' AND MOD(m.codcli + d.coddisciplina, 6) <> 0
             AND MOD(m.codcli * 3 + d.coddisciplina, 4) = 0,
           4 + MOD(m.codcli * 17 + d.coddisciplina * 11, 25) / 4, NULL) AS m4
      FROM cadmatricula m
      JOIN caddisciplina d
      WHERE m.periodoletivo = @ano
        AND NOT (m.codturma = 31 AND d.coddisciplina = 8)
        AND (m.codmatricula <> 141 OR d.coddisciplina = 2)
    ) a
  ) b
) c
ORDER BY codmatricula, coddisciplina;

-- Last year's Portuguese and mathematics for those who were here then, all
-- closed, so that it shows when last year's grades get mixed in.
INSERT INTO notas (codcli, coddisciplina, codturma, codperiodo,
  m1, m2, m3, m4, media, recuperacao, premio, situacao)
SELECT codcli, coddisciplina, codturma, codperiodo, m1, m2, m3, m4,
  ROUND((m1 + m2 + m3 + m4) / 4, 2), NULL, NULL, 'APROVADO'
FROM (
  SELECT m.codmatricula, m.codcli, d.coddisciplina, m.codturma,
    m.periodoletivo AS codperiodo,
    6 + MOD(m.codcli * 5 + d.coddisciplina, 17) / 4 AS m1,
    6 + MOD(m.codcli * 3 + d.coddisciplina * 7, 17) / 4 AS m2,
    6 + MOD(m.codcli * 7 + d.coddisciplina * 5, 17) / 4 AS m3,
    6 + MOD(m.codcli * 11 + d.coddisciplina * 3, 17) / 4 AS m4
  FROM cadmatricula m
  JOIN caddisciplina d
  WHERE m.periodoletivo = @ano - 1
    AND d.coddisciplina IN (1, 2)
) a
ORDER BY codmatricula, coddisciplina;

-- When each term's grades are released to the guardians.
INSERT INTO cadparametos (codparametro, DtDigBimestre1, DtDigBimestre2,
  DtDigBimestre3, DtDigBimestre4, DtDigResultadoFinal, DtLimDigPremio) VALUES
 (1,
  MAKEDATE(@ano, 1) + INTERVAL 115 DAY,
  MAKEDATE(@ano, 1) + INTERVAL 185 DAY,
  MAKEDATE(@ano, 1) + INTERVAL 275 DAY,
  MAKEDATE(@ano, 1) + INTERVAL 340 DAY,
  MAKEDATE(@ano, 1) + INTERVAL 352 DAY,
  NULL);

-- Devices that earlier runs linked to their students: the father of ARTHUR,
-- the mother of SOPHIA and PEDRO HENRIQUE (one phone for both), and those of
-- ANA JÚLIA and GIOVANNA, who registered later.
UPDATE cadcliente SET IMEIPai = '354672114910654' WHERE codcli = 102;
UPDATE cadcliente SET IMEIMae = '352906114255500' WHERE codcli IN (107, 113);
UPDATE cadcliente SET IMEIMae = '359174106060585' WHERE codcli = 125;
UPDATE cadcliente SET IMEIPai = '354028105167509' WHERE codcli = 129;

-- Announcements of the last weeks, all sent (scripts/demo-data/cloud.sql
-- has their copies), each row the announcement for one student on one
-- guardian's device. The guardians' app wrote in the cloud when each was
-- read, and the runs since brought those dates back into these rows; the
-- rest are still unread.
SET @cnpj = '12345678000195';
INSERT INTO cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj, Enviado,
  DtLido, HrLido) VALUES
 ('Reunião de pais e mestres no sábado, às 9h, no auditório. Contamos com a presença de todos.',
  CURDATE() - INTERVAL 26 DAY, '10:05:01', 'S', 101, '354672118058039', @cnpj, 'S', CURDATE() - INTERVAL 26 DAY, '12:41:00'),
 ('Reunião de pais e mestres no sábado, às 9h, no auditório. Contamos com a presença de todos.',
  CURDATE() - INTERVAL 26 DAY, '10:05:02', 'S', 102, '354672114910654', @cnpj, 'S', CURDATE() - INTERVAL 26 DAY, '19:02:00'),
 ('Reunião de pais e mestres no sábado, às 9h, no auditório. Contamos com a presença de todos.',
  CURDATE() - INTERVAL 26 DAY, '10:05:03', 'S', 107, '352906114255500', @cnpj, 'S', CURDATE() - INTERVAL 25 DAY, '07:15:00'),
 ('Reunião de pais e mestres no sábado, às 9h, no auditório. Contamos com a presença de todos.',
  CURDATE() - INTERVAL 26 DAY, '10:05:04', 'S', 113, '352906114255500', @cnpj, 'S', CURDATE() - INTERVAL 25 DAY, '07:16:00'),
 ('Lembrete: a carteirinha de estudante deve ser apresentada na entrada a partir de segunda-feira.',
  CURDATE() - INTERVAL 15 DAY, '14:30:01', 'S', 101, '354672118058039', @cnpj, 'S', CURDATE() - INTERVAL 15 DAY, '18:22:00'),
 ('Lembrete: a carteirinha de estudante deve ser apresentada na entrada a partir de segunda-feira.',
  CURDATE() - INTERVAL 15 DAY, '14:30:02', 'S', 102, '354672114910654', @cnpj, 'S', NULL, NULL),
 ('Lembrete: a carteirinha de estudante deve ser apresentada na entrada a partir de segunda-feira.',
  CURDATE() - INTERVAL 15 DAY, '14:30:03', 'S', 107, '352906114255500', @cnpj, 'S', CURDATE() - INTERVAL 15 DAY, '15:03:00'),
 ('Lembrete: a carteirinha de estudante deve ser apresentada na entrada a partir de segunda-feira.',
  CURDATE() - INTERVAL 15 DAY, '14:30:04', 'S', 113, '352906114255500', @cnpj, 'S', CURDATE() - INTERVAL 15 DAY, '15:04:00'),
 ('As provas do bimestre começam na segunda-feira. O calendário está no mural e no site da escola.',
  CURDATE() - INTERVAL 8 DAY, '08:40:01', 'S', 101, '354672118058039', @cnpj, 'S', CURDATE() - INTERVAL 8 DAY, '09:12:00'),
 ('As provas do bimestre começam na segunda-feira. O calendário está no mural e no site da escola.',
  CURDATE() - INTERVAL 8 DAY, '08:40:02', 'S', 102, '354672114910654', @cnpj, 'S', CURDATE() - INTERVAL 7 DAY, '21:47:00'),
 ('As provas do bimestre começam na segunda-feira. O calendário está no mural e no site da escola.',
  CURDATE() - INTERVAL 8 DAY, '08:40:03', 'S', 107, '352906114255500', @cnpj, 'S', CURDATE() - INTERVAL 8 DAY, '10:30:00'),
 ('As provas do bimestre começam na segunda-feira. O calendário está no mural e no site da escola.',
  CURDATE() - INTERVAL 8 DAY, '08:40:04', 'S', 113, '352906114255500', @cnpj, 'S', NULL, NULL),
 ('As provas do bimestre começam na segunda-feira. O calendário está no mural e no site da escola.',
  CURDATE() - INTERVAL 8 DAY, '08:40:05', 'S', 125, '359174106060585', @cnpj, 'S', CURDATE() - INTERVAL 6 DAY, '06:58:00'),
 ('As provas do bimestre começam na segunda-feira. O calendário está no mural e no site da escola.',
  CURDATE() - INTERVAL 8 DAY, '08:40:06', 'S', 129, '354028105167509', @cnpj, 'S', NULL, NULL),
 ('Passeio ao Museu Emílio Goeldi: traga a autorização assinada até sexta-feira.',
  CURDATE() - INTERVAL 4 DAY, '16:20:01', 'S', 101, '354672118058039', @cnpj, 'S', CURDATE() - INTERVAL 4 DAY, '17:05:00'),
 ('Passeio ao Museu Emílio Goeldi: traga a autorização assinada até sexta-feira.',
  CURDATE() - INTERVAL 4 DAY, '16:20:02', 'S', 107, '352906114255500', @cnpj, 'S', NULL, NULL),
 ('Passeio ao Museu Emílio Goeldi: traga a autorização assinada até sexta-feira.',
  CURDATE() - INTERVAL 4 DAY, '16:20:03', 'S', 113, '352906114255500', @cnpj, 'S', NULL, NULL),
 ('Passeio ao Museu Emílio Goeldi: traga a autorização assinada até sexta-feira.',
  CURDATE() - INTERVAL 4 DAY, '16:20:04', 'S', 125, '359174106060585', @cnpj, 'S', CURDATE() - INTERVAL 3 DAY, '12:10:00'),
 ('A escola estará fechada no feriado. As aulas voltam na quarta-feira, no horário normal.',
  CURDATE() - INTERVAL 1 DAY, '11:00:01', 'S', 101, '354672118058039', @cnpj, 'S', CURDATE() - INTERVAL 1 DAY, '11:26:00'),
 ('A escola estará fechada no feriado. As aulas voltam na quarta-feira, no horário normal.',
  CURDATE() - INTERVAL 1 DAY, '11:00:02', 'S', 102, '354672114910654', @cnpj, 'S', NULL, NULL),
 ('A escola estará fechada no feriado. As aulas voltam na quarta-feira, no horário normal.',
  CURDATE() - INTERVAL 1 DAY, '11:00:03', 'S', 107, '352906114255500', @cnpj, 'S', NULL, NULL),
 ('A escola estará fechada no feriado. As aulas voltam na quarta-feira, no horário normal.',
  CURDATE() - INTERVAL 1 DAY, '11:00:04', 'S', 113, '352906114255500', @cnpj, 'S', NULL, NULL),
 ('A escola estará fechada no feriado. As aulas voltam na quarta-feira, no horário normal.',
  CURDATE() - INTERVAL 1 DAY, '11:00:05', 'S', 125, '359174106060585', @cnpj, 'S', NULL, NULL),
 ('A escola estará fechada no feriado. As aulas voltam na quarta-feira, no horário normal.',
  CURDATE() - INTERVAL 1 DAY, '11:00:06', 'S', 129, '354028105167509', @cnpj, 'S', NULL, NULL);
