// The README and docs/ as a reader follows them: every relative link and
// picture names a file of the tree, and every anchor a heading of its page,
// as GitHub makes anchors of our Portuguese headings.

#include "Markdown.h"
#include "TestPrinting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened and an empty one both give an empty string, so a caller that needs
// the text has to check for it.
QString read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Both texts are held as UTF-8 bytes and decoded only in the test, which keeps the accents whole.
struct AnchorCase {
    const char* name;
    const char* heading;
    const char* anchor;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AnchorCase; without it a failure would show the struct's raw bytes.
void PrintTo(const AnchorCase& c, std::ostream* out)
{
    *out << c.name;
}

class Anchor : public testing::TestWithParam<AnchorCase> {};

TEST_P(Anchor, IsTheOneGitHubMakes)
{
    EXPECT_EQ(docs::anchorOf(QString::fromUtf8(GetParam().heading)), QString::fromUtf8(GetParam().anchor));
}

// A space becomes a hyphen even beside others, so "peraluz --saude" has three in a row, while
// dropped punctuation leaves nothing in its place.
INSTANTIATE_TEST_SUITE_P(Headings, Anchor,
                         testing::Values(AnchorCase{"Plain", "Remover", "remover"},
                                         AnchorCase{"AccentsKept", "Instalação no Windows", "instalação-no-windows"},
                                         AnchorCase{"CapitalAccent", "É assim", "é-assim"},
                                         AnchorCase{"ColonDropped", "Alarme: quando as execuções param",
                                                    "alarme-quando-as-execuções-param"},
                                         AnchorCase{"HyphensKept", "peraluz --saude", "peraluz---saude"},
                                         AnchorCase{"ParenthesesAndCommasDropped", "Notas (o que mudou), de novo",
                                                    "notas-o-que-mudou-de-novo"},
                                         AnchorCase{"UnderscoreKept", "peraluz_em_voo", "peraluz_em_voo"}),
                         support::CaseName());

TEST(Anchors, AHeadingMetAgainIsNumberedAndCodeHasNone)
{
    // The indented and the fenced heading are both code and give no anchor. The second "Atualizar"
    // gets "-1", and the backticks around "--ciclo" go while its hyphens stay.
    const QString page = QStringLiteral("# Peraluz\n\n## Atualizar\n\ntexto\n\n    # não é título\n\n"
                                        "```\n## nem este\n```\n\n## Atualizar\n### `--ciclo`\n");
    EXPECT_EQ(docs::anchors(page), (QStringList{QStringLiteral("peraluz"), QStringLiteral("atualizar"),
                                                QStringLiteral("atualizar-1"), QStringLiteral("--ciclo")}));
}

TEST(Links, OnlyThoseInTheTreeAndNoneInCode)
{
    const QString page = QStringLiteral(
        "Veja [a instalação](docs/INSTALACAO.md#remover) e [o site](https://x.example).\n"
        "![Aba](docs/tela.png) `[x](nao.md)`\n\n    [y](codigo.md)\n\n[z](#peraluz)\n");
    const std::vector<docs::Link> links = docs::relativeLinks(page);
    // Stops here on a wrong count, since the lines below index the vector unchecked.
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].target, QStringLiteral("docs/INSTALACAO.md#remover"));
    EXPECT_EQ(links[1].target, QStringLiteral("docs/tela.png"));
    EXPECT_EQ(links[2].target, QStringLiteral("#peraluz"));
    // Lines count from 1, with blank lines and code included.
    EXPECT_EQ(links[2].line, 6);
}

// The README and every page of docs/, as paths from the repository's root.
std::vector<std::string> pages()
{
    // The listing does not go into subfolders of docs/; it is sorted by name so that the tests
    // keep one order.
    std::vector<std::string> result{"README.md"};
    const QDir folder(QStringLiteral(PERALUZ_SOURCE_DIR "/docs"));
    for (const QString& name : folder.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        result.push_back("docs/" + name.toStdString());
    return result;
}

class Page : public testing::TestWithParam<std::string> {};

TEST_P(Page, EveryLinkAndAnchorLeadsSomewhere)
{
    const QString root = QStringLiteral(PERALUZ_SOURCE_DIR);
    const QString path = QDir(root).filePath(QString::fromStdString(GetParam()));
    const QString text = read(path);
    // A page that could not be read would yield no links and pass without checking anything.
    ASSERT_FALSE(text.isEmpty()) << path.toStdString();
    const QDir here = QFileInfo(path).dir();
    for (const docs::Link& link : docs::relativeLinks(text)) {
        // "docs/INSTALACAO.md#remover" splits into the file and "remover"; "#peraluz" leaves the
        // file empty, which means the page itself.
        const qsizetype hash = link.target.indexOf(QLatin1Char('#'));
        const QString file = hash < 0 ? link.target : link.target.left(hash);
        const QString anchor = hash < 0 ? QString() : link.target.mid(hash + 1);
        const std::string where = GetParam() + ":" + std::to_string(link.line) + ": " + link.target.toStdString();
        // Links start from the page's own folder, so "../README.md" in a page of docs/ resolves to
        // the root's README.md.
        const QString target = file.isEmpty() ? path : QDir::cleanPath(here.filePath(file));
        if (!QFileInfo::exists(target)) {
            ADD_FAILURE() << where << ": no such file";
            // Goes on to the next link, so one run reports every broken one.
            continue;
        }
        // The slash keeps out a sibling folder whose name merely begins with the root's.
        EXPECT_TRUE(QDir::cleanPath(target).startsWith(root + QLatin1Char('/'))) << where << ": outside the tree";
        if (anchor.isEmpty())
            continue;
        EXPECT_TRUE(target.endsWith(QLatin1String(".md"))) << where << ": an anchor in a file that has no headings";
        EXPECT_TRUE(docs::anchors(read(target)).contains(anchor)) << where << ": no such heading";
    }
}

INSTANTIATE_TEST_SUITE_P(Docs, Page, testing::ValuesIn(pages()), [](const testing::TestParamInfo<std::string>& p) {
    std::string name;
    // GoogleTest takes only letters, digits and underscores here: "docs/INSTALACAO.md" becomes
    // "docs_INSTALACAO_md". Two paths that map to one name would be refused as duplicates.
    for (const char c : p.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

} // namespace
