#pragma once

#include <QByteArray>
#include <QString>

namespace zelmora::support {

/// Compares produced output with a golden file. Empty when they are the same
/// byte for byte; else the first line that differs, both ways, and where the
/// output was written for a look (the golden path with ".actual" added).
QString goldenMismatch(const QByteArray &actual, const QString &goldenPath);

} // namespace zelmora::support

/// Fails the test unless actual matches the file at relativePath under the
/// test's data folder.
#define ZELMORA_COMPARE_GOLDEN(actual, relativePath)                                                          \
    do {                                                                                                      \
        const QString zelmoraMismatch_ = ::zelmora::support::goldenMismatch(                                  \
            (actual), QStringLiteral(ZELMORA_TEST_DATA_DIR) + QLatin1Char('/') + (relativePath));             \
        QVERIFY2(zelmoraMismatch_.isEmpty(), qPrintable(zelmoraMismatch_));                                   \
    } while (false)
