// The registry of the program's own tables against the texts that repeat it:
// the configuration guide's example of the rights to grant
// (docs/CONFIGURACAO.md) and the users the package's check makes. Each must grant, on every table of the registry and on no
// other peraluz_* table, exactly the rights the registry gives.

#include "jobs/TabelasDoPrograma.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string>

namespace {

QString lido(const char* caminho)
{
    QFile arquivo(QStringLiteral(PERALUZ_SOURCE_DIR "/") + QLatin1String(caminho));
    if (!arquivo.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(arquivo.readAll());
}

// The peraluz_* tables and views the cloud's optional scripts make: the
// cloud's, granted to its users beside the program's own.
QStringList daNuvem()
{
    static const QRegularExpression criada(
        QStringLiteral(R"(CREATE (?:TABLE IF NOT EXISTS|OR REPLACE SQL SECURITY DEFINER VIEW) (peraluz_[a-z_]+))"));
    QStringList tabelas;
    for (const char* script : {"packaging/cloud/indices.sql", "packaging/cloud/usuario-por-escola.sql"}) {
        for (auto m = criada.globalMatch(lido(script)); m.hasNext();)
            tabelas << m.next().captured(1);
    }
    return tabelas;
}

// Each peraluz_* table of the program's a text grants rights on, with those
// rights.
QMap<QString, QString> concedidos(const QString& texto)
{
    const QStringList nuvem = daNuvem();
    EXPECT_TRUE(nuvem.contains(QStringLiteral("peraluz_notas_resumo"))) << "the cloud scripts' tables were not found";
    static const QRegularExpression grant(QStringLiteral(R"(GRANT ([A-Z, ]+) ON [A-Za-z_]+\.(peraluz_[a-z_]+) TO )"));
    QMap<QString, QString> direitos;
    for (auto linha = grant.globalMatch(texto); linha.hasNext();) {
        const QRegularExpressionMatch m = linha.next();
        if (nuvem.contains(m.captured(2)))
            continue;
        EXPECT_FALSE(direitos.contains(m.captured(2))) << "granted twice: " << m.captured(2).toStdString();
        direitos.insert(m.captured(2), m.captured(1));
    }
    return direitos;
}

QMap<QString, QString> daLista()
{
    QMap<QString, QString> direitos;
    for (const jobs::TabelaDoPrograma& tabela : jobs::tabelasDoPrograma())
        direitos.insert(tabela.nome, jobs::privilegiosDe(tabela));
    return direitos;
}

std::string mostrar(const QMap<QString, QString>& direitos)
{
    std::string texto;
    for (auto d = direitos.cbegin(); d != direitos.cend(); ++d)
        texto += d.key().toStdString() + ": " + d.value().toStdString() + "\n";
    return texto;
}

class TextoDosDireitos : public testing::TestWithParam<const char*> {};

TEST_P(TextoDosDireitos, ConcedeOsDireitosDaLista)
{
    const QString texto = lido(GetParam());
    ASSERT_FALSE(texto.isEmpty()) << GetParam();
    const QMap<QString, QString> concedido = concedidos(texto);
    EXPECT_EQ(mostrar(concedido), mostrar(daLista())) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Textos, TextoDosDireitos, testing::Values("docs/CONFIGURACAO.md", "scripts/package-check"),
                         [](const testing::TestParamInfo<const char*>& caso) {
                             return caso.index == 0 ? std::string("Configuracao") : std::string("PackageCheck");
                         });

// The operation guide's list of what the program keeps in the school's
// database (docs/OPERACAO.md) names each of its tables.
TEST(TabelasDoPrograma, AOperacaoNomeiaCadaUma)
{
    const QString texto = lido("docs/OPERACAO.md");
    ASSERT_FALSE(texto.isEmpty());
    for (const jobs::TabelaDoPrograma& tabela : jobs::tabelasDoPrograma())
        EXPECT_TRUE(texto.contains(QLatin1Char('`') + tabela.nome + QLatin1Char('`'))) << tabela.nome.toStdString();
}

// Each creation makes its own table and can run again, and each right
// --testar asks for is asked by a statement on that table alone.
TEST(TabelasDoPrograma, CadaCriacaoECadaConferenciaSaoDaSuaTabela)
{
    for (const jobs::TabelaDoPrograma& tabela : jobs::tabelasDoPrograma()) {
        EXPECT_TRUE(tabela.criacao.startsWith(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + tabela.nome
                                              + QStringLiteral(" (")))
            << tabela.criacao.toStdString();
        ASSERT_FALSE(tabela.direitos.empty()) << tabela.nome.toStdString();
        EXPECT_STREQ(tabela.direitos.front().privilegio, "CREATE") << tabela.nome.toStdString();
        for (const jobs::Direito& direito : tabela.direitos) {
            EXPECT_EQ(direito.acao == nullptr, direito.comando == nullptr) << tabela.nome.toStdString();
            if (!direito.comando)
                continue;
            const QString comando = QLatin1String(direito.comando);
            static const QRegularExpression outra(QStringLiteral(R"(peraluz_[a-z_]+)"));
            for (auto nome = outra.globalMatch(comando); nome.hasNext();)
                EXPECT_EQ(nome.next().captured(0), tabela.nome) << direito.comando;
        }
    }
}

// The names are the registry's, and each one is there once.
TEST(TabelasDoPrograma, CadaNomeUmaVez)
{
    QMap<QString, int> vezes;
    for (const jobs::TabelaDoPrograma& tabela : jobs::tabelasDoPrograma())
        ++vezes[tabela.nome];
    for (auto v = vezes.cbegin(); v != vezes.cend(); ++v)
        EXPECT_EQ(v.value(), 1) << v.key().toStdString();
    EXPECT_EQ(jobs::tabelaDoPrograma(jobs::tabelaDaVersao).nome, QStringLiteral("peraluz_versao"));
    EXPECT_THROW(jobs::tabelaDoPrograma(QStringLiteral("peraluz_outra")), std::out_of_range);
}

} // namespace
