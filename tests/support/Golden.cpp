/*
 * Compares output bytes with a golden file and, when they differ, writes the output beside it and
 * reports the first differing line.
 */
#include "Golden.h"

#include <QFile>
#include <QList>

using namespace Qt::StringLiterals;

namespace zelmora::support {

QString goldenMismatch(const QByteArray &actual, const QString &goldenPath)
{
    QFile file(goldenPath);
    if (!file.open(QIODevice::ReadOnly))
        return u"cannot read the golden file %1"_s.arg(goldenPath);
    const QByteArray expected = file.readAll();
    if (actual == expected)
        return {};

    const QString actualPath = goldenPath + u".actual"_s;
    QFile out(actualPath);
    // kept is false when the .actual file cannot be opened or fewer bytes were written than the
    // output holds.
    const bool kept = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(actual) == actual.size();

    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    qsizetype line = 0;
    while (line < a.size() && line < e.size() && a.at(line) == e.at(line))
        ++line;
    const auto shown = [](const QList<QByteArray> &lines, qsizetype at) {
        return at < lines.size() ? QString::fromUtf8(lines.at(at)) : u"(end of output)"_s;
    };
    return u"differs from %1 at line %2\n   actual: %3\n expected: %4\n%5"_s.arg(
        goldenPath, QString::number(line + 1), shown(a, line), shown(e, line),
        kept ? u"the output is in "_s + actualPath : u"could not write "_s + actualPath);
}

} // namespace zelmora::support
