/*
 * Checks that each report's PDF reads back as the text it was drawn from. initTestCase writes a
 * Big5 INI file and has the report program build a demo database. Each row then runs one report
 * into a PDF, a receipt text file and, for charted reports, an SVG. pdftotext's output is compared
 * with the receipt as sorted lists of non-blank characters, allowing digits and chart labels as
 * extras, and pdfinfo's first line must give the expected title. The whole test is skipped when
 * either tool is missing from the path.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// Every report's PDF, read back as text (pdftotext), holds the characters its
// receipt text holds, and its title is the report's heading.
class TestPdfText : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Waits up to two minutes; a timeout, crash or non-zero exit logs the command and its stderr
    // and returns the "<failed>" marker that callers search for.
    static QString output(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            qWarning().noquote() << program << arguments.join(u' ') << process.readAllStandardError();
            return u"<failed>"_s;
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The characters of a text without blanks, line breaks and form feeds, sorted.
    static QList<char32_t> characters(const QString &text)
    {
        QList<char32_t> out;
        for (char32_t c : text.toUcs4())
            if (!QChar::isSpace(c))
                out.append(c);
        std::sort(out.begin(), out.end());
        return out;
    }

    // A receipt line of dashes is a rule, which a page draws as a line.
    // The texts a chart draws, as its SVG holds them; empty without a chart.
    static QString chartText(const QString &svgPath)
    {
        QFile file(svgPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text;
        const QString svg = QString::fromUtf8(file.readAll());
        static const QRegularExpression drawnText(u"<text[^>]*>([^<]*)</text>"_s);
        for (const QRegularExpressionMatch &m : drawnText.globalMatch(svg))
            text += m.captured(1);
        return text;
    }

    // Form feeds become line breaks. Blank lines, and lines that are only dashes once trimmed, are
    // dropped, since the page draws those as lines instead of text.
    static QString withoutRules(const QString &receipt)
    {
        QStringList lines;
        for (const QString &line : QString(receipt).replace(u'\f', u'\n').split(u'\n')) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty() && trimmed.count(u'-') != trimmed.size())
                lines.append(line);
        }
        return lines.join(u'\n');
    }

    static QString describe(const QList<char32_t> &chars)
    {
        return QString::fromUcs4(chars.constData(), chars.size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty() ||
            QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
            QSKIP("pdftotext and pdfinfo (poppler-utils) are not installed");
        QVERIFY(m_dir.isValid());
        qputenv("ZELMORA_SETTINGS", path(u"settings.ini"_s).toLocal8Bit());
        QFile ini(path(u"IDPARAM.INI"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The INI file is written in Big5 with CRLF line ends, so the program has to read a Big5
        // file.
        QStringEncoder big5("Big5");
        ini.write(big5.encode(u"[PARAM]\r\nCustName=Zelmora 示範店\r\nCalendar=YYYY/MM/DD\r\nDateSep=/\r\n"
                              u"AmtFmt=#,##0\r\n"_s));
        ini.close();
        // Builds the database with seed 1, 40 days and 30 checks per day; if the program fails,
        // the comparison fails.
        QCOMPARE(output(QStringLiteral(ZELMORA_REPORT_PATH),
                        {u"demo-db"_s, path(u"demo.db"_s), u"--seed"_s, u"1"_s, u"--days"_s, u"40"_s,
                         u"--checks-per-day"_s, u"30"_s})
                     .contains(u"<failed>"_s),
                 false);
    }

    void readsBackAsDrawn_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("charted");
        QTest::newRow("daily") << QStringList{u"daily"_s, u"--date"_s, u"2024/05/30"_s} << u"營業日報表"_s << true;
        QTest::newRow("shift") << QStringList{u"shift"_s, u"--date"_s, u"2024/05/30"_s, u"--shift"_s, u"1"_s}
                               << u"交班表 - 全日班"_s << false;
        QTest::newRow("monthly F") << QStringList{u"monthly-f"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s,
                                                  u"2024/05/31"_s}
                                   << u"TM88月報表 (F)"_s << true;
        QTest::newRow("monthly H") << QStringList{u"monthly-h"_s, u"--from"_s, u"2024/04/25"_s, u"--to"_s,
                                                  u"2024/05/31"_s}
                                   << u"TM88月報表 (H)"_s << true;
        QTest::newRow("monthly P") << QStringList{u"monthly-p"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s,
                                                  u"2024/05/31"_s}
                                   << u"TM88收銀月報表(P)"_s << true;
    }

    void readsBackAsDrawn()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, title);
        QFETCH(bool, charted);
        // Output names come from the data tag with spaces turned into dashes, for example "monthly
        // F" gives monthly-F.pdf.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString pdf = path(name + u".pdf"_s);
        const QString text = path(name + u".txt"_s);
        QStringList arguments = {u"--db"_s, path(u"demo.db"_s), u"--ini"_s, path(u"IDPARAM.INI"_s)};
        arguments << command << u"--pdf"_s << pdf << u"--text"_s << text;
        const QString svg = path(name + u".svg"_s);
        if (charted)
            arguments << u"--chart"_s << svg;
        QVERIFY(!output(QStringLiteral(ZELMORA_REPORT_PATH), arguments).contains(u"<failed>"_s));

        QFile receiptFile(text);
        QVERIFY(receiptFile.open(QIODevice::ReadOnly));
        const QString receipt = QString::fromUtf8(receiptFile.readAll());
        const QString extracted = output(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
        QVERIFY(!extracted.contains(u"<failed>"_s));

        // Code points from 0x2E80 to 0x2FDF are radical forms; extracted text holding them has
        // characters that look like ideographs but do not match the receipt's.
        QList<char32_t> radicals;
        for (char32_t c : extracted.toUcs4())
            if (c >= 0x2E80 && c <= 0x2FDF)
                radicals.append(c);
        QVERIFY2(radicals.isEmpty(), qPrintable(u"radicals in the PDF text: "_s + describe(radicals)));
        // The page holds the receipt's own characters: the heading's, the
        // departments' and the figures'.
        QVERIFY(receipt.contains(u"表"_s));
        // A column chart's ticks and labels depend on the width it is drawn
        // at, so the page's chart need not write the SVG's figures: beyond the
        // receipt's characters, the PDF may hold only digits and characters
        // the chart draws, and must hold every character of its names.
        const QList<char32_t> drawn = characters(withoutRules(receipt));
        const QList<char32_t> read = characters(extracted);
        const QList<char32_t> chart = characters(chartText(svg));
        QList<char32_t> missing, extra;
        std::set_difference(drawn.begin(), drawn.end(), read.begin(), read.end(),
                            std::back_inserter(missing));
        std::set_difference(read.begin(), read.end(), drawn.begin(), drawn.end(), std::back_inserter(extra));
        // An extra character is allowed when the chart draws it, or when it is a digit in a
        // charted report, because tick labels depend on the width the chart is drawn at.
        extra.removeIf([&](char32_t c) { return chart.contains(c) || (charted && c >= U'0' && c <= U'9'); });
        // Every non-ASCII character the chart draws must appear in the PDF; each is added to
        // missing at most once.
        for (char32_t c : chart)
            if (c > 0x7F && !read.contains(c) && !missing.contains(c))
                missing.append(c);
        if (!missing.isEmpty() || !extra.isEmpty())
            QFAIL(qPrintable(u"not read back: \""_s + describe(missing) + u"\", read in their place: \""_s +
                             describe(extra) + u"\""_s));

        const QString info = output(u"pdfinfo"_s, {u"-enc"_s, u"UTF-8"_s, pdf});
        // The first line of pdfinfo's output must be the Title field, and the rest of that line
        // after the first colon, trimmed, must be the report's heading.
        const QString titleLine = info.section(u'\n', 0, 0);
        QCOMPARE(titleLine.section(u':', 0, 0), u"Title"_s);
        QCOMPARE(titleLine.section(u':', 1).trimmed(), title);
    }
};

QTEST_GUILESS_MAIN(TestPdfText)
#include "tst_pdftext.moc"
