-- The demo cloud database: the devices that guardians registered in the app
-- and a few grades that another school published. scripts/demo loads it
-- after tests/support/schema/cloud.sql.

SET NAMES utf8mb4;
SET @ano = YEAR(CURDATE());

-- Eleven of these phones belong to guardians of this year's students
-- (mothers, fathers and other responsible adults; one mother has two
-- children at the school, and some devices were linked before). The last five
-- belong to nobody here: a stranger, a mother whose number the school wrote
-- with spaces, the mother of a student who left last year, a relative in São
-- Paulo, and one more.
INSERT INTO cadaparelho (imei, tel, responsavel, dtcadastro) VALUES
 ('354672118058039', '(91) 98520-3030', 'CAROLINA MONTEIRO FARIAS', NOW() - INTERVAL 160 DAY),
 ('352906114255500', '(91) 98134-5521', 'ROSÂNGELA RIBEIRO MACHADO', NOW() - INTERVAL 41 DAY),
 ('354672114910654', '91982227310', 'MARCOS GONÇALVES PINHEIRO', NOW() - INTERVAL 38 DAY),
 ('860123049121030', '(91) 98807-1145', 'PATRICIA MOURA D''AVILA', NOW() - INTERVAL 33 DAY),
 ('352906110344662', '(91) 98812-3344', 'MARIA DO SOCORRO MORAES', NOW() - INTERVAL 30 DAY),
 ('359174101440972', '(91) 98877-6655', 'CLÁUDIO ROBERTO SENA', NOW() - INTERVAL 27 DAY),
 ('354672117956308', '91981112233', 'RAIMUNDO NONATO FERREIRA', NOW() - INTERVAL 21 DAY),
 ('860123045463386', '(91) 99156-0078', NULL, NOW() - INTERVAL 19 DAY),
 ('860123049921355', '91991237788', 'VANESSA AZEVEDO', NOW() - INTERVAL 15 DAY),
 ('359174106060585', '91993014455', 'SANDRA FONSECA REIS', NOW() - INTERVAL 12 DAY),
 ('354028105167509', '(91) 98765-4321', 'JORGE LUIZ LEÃO', NOW() - INTERVAL 9 DAY),
 ('352906117760142', '(91) 98333-9090', 'LÚCIA ALVES PIRES', NOW() - INTERVAL 7 DAY),
 ('867692049920453', '91984001212', 'TEREZINHA DA CONCEIÇÃO', NOW() - INTERVAL 5 DAY),
 ('354672112796220', '(11) 97654-0101', 'MÁRCIA HELENA PRADO', NOW() - INTERVAL 3 DAY),
 ('354672115586081', '(91) 98700-1234', 'CÉSAR AUGUSTO MAGNO', NOW() - INTERVAL 2 DAY),
 ('860123049080756', '91980102030', 'FRANCISCO DAS CHAGAS LIMA', NOW() - INTERVAL 1 DAY);

-- Another school's grades, which publishing ours must leave alone.
INSERT INTO notas (fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, codcli,
  cliente, disciplina, m1, m2, m3, m4, media, recuperacao, premio, situacao,
  turma, turno, codperiodo, DtDigBimestre1, DtDigBimestre2, DtDigBimestre3,
  DtDigBimestre4, DtDigResultadoFinal, DtLimDigPremio, ordemboletim) VALUES
 ('CENTRO EDUCACIONAL PEQUENO PRÍNCIPE', '98765432000110', NULL, '354672116821446', NULL, '2051',
  'LARISSA MOTA CAVALCANTE', 'LÍNGUA PORTUGUESA', 8.50, 9.00, NULL, NULL, NULL, NULL, NULL, 'EM CURSO',
  '7º ANO A', 'MATUTINO', @ano, MAKEDATE(@ano, 1) + INTERVAL 110 DAY, MAKEDATE(@ano, 1) + INTERVAL 180 DAY,
  MAKEDATE(@ano, 1) + INTERVAL 270 DAY, MAKEDATE(@ano, 1) + INTERVAL 335 DAY, MAKEDATE(@ano, 1) + INTERVAL 350 DAY, NULL, 1),
 ('CENTRO EDUCACIONAL PEQUENO PRÍNCIPE', '98765432000110', NULL, '354672116821446', NULL, '2051',
  'LARISSA MOTA CAVALCANTE', 'MATEMÁTICA', 7.25, 6.50, NULL, NULL, NULL, NULL, NULL, 'EM CURSO',
  '7º ANO A', 'MATUTINO', @ano, MAKEDATE(@ano, 1) + INTERVAL 110 DAY, MAKEDATE(@ano, 1) + INTERVAL 180 DAY,
  MAKEDATE(@ano, 1) + INTERVAL 270 DAY, MAKEDATE(@ano, 1) + INTERVAL 335 DAY, MAKEDATE(@ano, 1) + INTERVAL 350 DAY, NULL, 2),
 ('CENTRO EDUCACIONAL PEQUENO PRÍNCIPE', '98765432000110', NULL, '354672116821446', NULL, '2051',
  'LARISSA MOTA CAVALCANTE', 'CIÊNCIAS', 9.75, 10.00, NULL, NULL, NULL, NULL, NULL, 'EM CURSO',
  '7º ANO A', 'MATUTINO', @ano, MAKEDATE(@ano, 1) + INTERVAL 110 DAY, MAKEDATE(@ano, 1) + INTERVAL 180 DAY,
  MAKEDATE(@ano, 1) + INTERVAL 270 DAY, MAKEDATE(@ano, 1) + INTERVAL 335 DAY, MAKEDATE(@ano, 1) + INTERVAL 350 DAY, NULL, 3),
 ('CENTRO EDUCACIONAL PEQUENO PRÍNCIPE', '98765432000110', '354672112665367', NULL, '864981030301598', '2077',
  'OTÁVIO HENRIQUE SANTIAGO', 'LÍNGUA PORTUGUESA', 5.50, 6.00, NULL, NULL, NULL, NULL, NULL, 'EM CURSO',
  '7º ANO A', 'MATUTINO', @ano, MAKEDATE(@ano, 1) + INTERVAL 110 DAY, MAKEDATE(@ano, 1) + INTERVAL 180 DAY,
  MAKEDATE(@ano, 1) + INTERVAL 270 DAY, MAKEDATE(@ano, 1) + INTERVAL 335 DAY, MAKEDATE(@ano, 1) + INTERVAL 350 DAY, NULL, 1),
 ('CENTRO EDUCACIONAL PEQUENO PRÍNCIPE', '98765432000110', '354672112665367', NULL, '864981030301598', '2077',
  'OTÁVIO HENRIQUE SANTIAGO', 'MATEMÁTICA', 4.75, 5.25, NULL, NULL, NULL, NULL, NULL, 'EM CURSO',
  '7º ANO A', 'MATUTINO', @ano, MAKEDATE(@ano, 1) + INTERVAL 110 DAY, MAKEDATE(@ano, 1) + INTERVAL 180 DAY,
  MAKEDATE(@ano, 1) + INTERVAL 270 DAY, MAKEDATE(@ano, 1) + INTERVAL 335 DAY, MAKEDATE(@ano, 1) + INTERVAL 350 DAY, NULL, 2),
 ('CENTRO EDUCACIONAL PEQUENO PRÍNCIPE', '98765432000110', '354672112665367', NULL, '864981030301598', '2077',
  'OTÁVIO HENRIQUE SANTIAGO', 'CIÊNCIAS', 7.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  '7º ANO A', 'MATUTINO', @ano, MAKEDATE(@ano, 1) + INTERVAL 110 DAY, MAKEDATE(@ano, 1) + INTERVAL 180 DAY,
  MAKEDATE(@ano, 1) + INTERVAL 270 DAY, MAKEDATE(@ano, 1) + INTERVAL 335 DAY, MAKEDATE(@ano, 1) + INTERVAL 350 DAY, NULL, 3);

-- The copies of the demo school's announcements (scripts/demo-data/local.sql),
-- with the dates the guardians' app wrote as each was read.
SET @cnpj = '12345678000195';
INSERT INTO cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, DtLido, HrLido, cnpj,
  IMEI, dtParaEnvio, envioImediato) VALUES
 ('Reunião de pais e mestres no sábado, às 9h, no auditório. Contamos com a presença de todos.',
  CURDATE() - INTERVAL 26 DAY, '10:05:01', 'S', '101', CURDATE() - INTERVAL 26 DAY, '12:41:00', @cnpj, '354672118058039', NULL, 'S'),
 ('Reunião de pais e mestres no sábado, às 9h, no auditório. Contamos com a presença de todos.',
  CURDATE() - INTERVAL 26 DAY, '10:05:02', 'S', '102', CURDATE() - INTERVAL 26 DAY, '19:02:00', @cnpj, '354672114910654', NULL, 'S'),
 ('Reunião de pais e mestres no sábado, às 9h, no auditório. Contamos com a presença de todos.',
  CURDATE() - INTERVAL 26 DAY, '10:05:03', 'S', '107', CURDATE() - INTERVAL 25 DAY, '07:15:00', @cnpj, '352906114255500', NULL, 'S'),
 ('Reunião de pais e mestres no sábado, às 9h, no auditório. Contamos com a presença de todos.',
  CURDATE() - INTERVAL 26 DAY, '10:05:04', 'S', '113', CURDATE() - INTERVAL 25 DAY, '07:16:00', @cnpj, '352906114255500', NULL, 'S'),
 ('Lembrete: a carteirinha de estudante deve ser apresentada na entrada a partir de segunda-feira.',
  CURDATE() - INTERVAL 15 DAY, '14:30:01', 'S', '101', CURDATE() - INTERVAL 15 DAY, '18:22:00', @cnpj, '354672118058039', NULL, 'S'),
 ('Lembrete: a carteirinha de estudante deve ser apresentada na entrada a partir de segunda-feira.',
  CURDATE() - INTERVAL 15 DAY, '14:30:02', 'S', '102', NULL, NULL, @cnpj, '354672114910654', NULL, 'S'),
 ('Lembrete: a carteirinha de estudante deve ser apresentada na entrada a partir de segunda-feira.',
  CURDATE() - INTERVAL 15 DAY, '14:30:03', 'S', '107', CURDATE() - INTERVAL 15 DAY, '15:03:00', @cnpj, '352906114255500', NULL, 'S'),
 ('Lembrete: a carteirinha de estudante deve ser apresentada na entrada a partir de segunda-feira.',
  CURDATE() - INTERVAL 15 DAY, '14:30:04', 'S', '113', CURDATE() - INTERVAL 15 DAY, '15:04:00', @cnpj, '352906114255500', NULL, 'S'),
 ('As provas do bimestre começam na segunda-feira. O calendário está no mural e no site da escola.',
  CURDATE() - INTERVAL 8 DAY, '08:40:01', 'S', '101', CURDATE() - INTERVAL 8 DAY, '09:12:00', @cnpj, '354672118058039', NULL, 'S'),
 ('As provas do bimestre começam na segunda-feira. O calendário está no mural e no site da escola.',
  CURDATE() - INTERVAL 8 DAY, '08:40:02', 'S', '102', CURDATE() - INTERVAL 7 DAY, '21:47:00', @cnpj, '354672114910654', NULL, 'S'),
 ('As provas do bimestre começam na segunda-feira. O calendário está no mural e no site da escola.',
  CURDATE() - INTERVAL 8 DAY, '08:40:03', 'S', '107', CURDATE() - INTERVAL 8 DAY, '10:30:00', @cnpj, '352906114255500', NULL, 'S'),
 ('As provas do bimestre começam na segunda-feira. O calendário está no mural e no site da escola.',
  CURDATE() - INTERVAL 8 DAY, '08:40:04', 'S', '113', NULL, NULL, @cnpj, '352906114255500', NULL, 'S'),
 ('As provas do bimestre começam na segunda-feira. O calendário está no mural e no site da escola.',
  CURDATE() - INTERVAL 8 DAY, '08:40:05', 'S', '125', CURDATE() - INTERVAL 6 DAY, '06:58:00', @cnpj, '359174106060585', NULL, 'S'),
 ('As provas do bimestre começam na segunda-feira. O calendário está no mural e no site da escola.',
  CURDATE() - INTERVAL 8 DAY, '08:40:06', 'S', '129', NULL, NULL, @cnpj, '354028105167509', NULL, 'S'),
 ('Passeio ao Museu Emílio Goeldi: traga a autorização assinada até sexta-feira.',
  CURDATE() - INTERVAL 4 DAY, '16:20:01', 'S', '101', CURDATE() - INTERVAL 4 DAY, '17:05:00', @cnpj, '354672118058039', NULL, 'S'),
 ('Passeio ao Museu Emílio Goeldi: traga a autorização assinada até sexta-feira.',
  CURDATE() - INTERVAL 4 DAY, '16:20:02', 'S', '107', NULL, NULL, @cnpj, '352906114255500', NULL, 'S'),
 ('Passeio ao Museu Emílio Goeldi: traga a autorização assinada até sexta-feira.',
  CURDATE() - INTERVAL 4 DAY, '16:20:03', 'S', '113', NULL, NULL, @cnpj, '352906114255500', NULL, 'S'),
 ('Passeio ao Museu Emílio Goeldi: traga a autorização assinada até sexta-feira.',
  CURDATE() - INTERVAL 4 DAY, '16:20:04', 'S', '125', CURDATE() - INTERVAL 3 DAY, '12:10:00', @cnpj, '359174106060585', NULL, 'S'),
 ('A escola estará fechada no feriado. As aulas voltam na quarta-feira, no horário normal.',
  CURDATE() - INTERVAL 1 DAY, '11:00:01', 'S', '101', CURDATE() - INTERVAL 1 DAY, '11:26:00', @cnpj, '354672118058039', NULL, 'S'),
 ('A escola estará fechada no feriado. As aulas voltam na quarta-feira, no horário normal.',
  CURDATE() - INTERVAL 1 DAY, '11:00:02', 'S', '102', NULL, NULL, @cnpj, '354672114910654', NULL, 'S'),
 ('A escola estará fechada no feriado. As aulas voltam na quarta-feira, no horário normal.',
  CURDATE() - INTERVAL 1 DAY, '11:00:03', 'S', '107', NULL, NULL, @cnpj, '352906114255500', NULL, 'S'),
 ('A escola estará fechada no feriado. As aulas voltam na quarta-feira, no horário normal.',
  CURDATE() - INTERVAL 1 DAY, '11:00:04', 'S', '113', NULL, NULL, @cnpj, '352906114255500', NULL, 'S'),
 ('A escola estará fechada no feriado. As aulas voltam na quarta-feira, no horário normal.',
  CURDATE() - INTERVAL 1 DAY, '11:00:05', 'S', '125', NULL, NULL, @cnpj, '359174106060585', NULL, 'S'),
 ('A escola estará fechada no feriado. As aulas voltam na quarta-feira, no horário normal.',
  CURDATE() - INTERVAL 1 DAY, '11:00:06', 'S', '129', NULL, NULL, @cnpj, '354028105167509', NULL, 'S');
