#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace docs {

// What a Markdown page of ours links to, and the anchors its headings make,
// as GitHub renders them. Code (blocks indented four spaces or fenced, and
// `spans`) holds neither.

// A heading's anchor: lower case, accents kept, each space a '-', and every
// character but letters, digits, '-' and '_' left out ("Instalação no
// Windows" is "instalação-no-windows").
QString anchorOf(const QString& heading);

// The anchors of a page's headings, in order; a heading met again gets "-1",
// "-2"... after its anchor.
QStringList anchors(const QString& page);

struct Link {
    int line; // 1 for the first
    QString target; // as written: "docs/X.md#y", "#y", "tela.png"
};

// The links and pictures of a page whose target is in the tree: no scheme
// (http:, mailto:...).
std::vector<Link> relativeLinks(const QString& page);

} // namespace docs
