// Starts the window program as the main menu does (hand-over of user, group
// and menu database, then the program) in an installation of its own on a
// demo database, and times each start from launching the process to the
// first paint of the main window; the program says when under
// ZELMORA_FIRST_PAINT=1 and is then ended. Runs on the platform that
// QT_QPA_PLATFORM names (bench/run.sh sets offscreen unless told otherwise;
// QT_QPA_PLATFORM=xcb under xvfb-run draws on a real X server).
//
//   bench_startup [RUNS [PROGRAM]]   (default 15 runs, the first only warms the
//                                     caches; PROGRAM another build's zelmora to compare)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString g_appPath = QStringLiteral(ZELMORA_APP_PATH);
const QString kReportPath = QStringLiteral(ZELMORA_REPORT_PATH);
constexpr int kTimeoutMs = 30000;

class Installation
{
public:
    bool create()
    {
        if (!m_root.isValid())
            return false;
        const QDir root(m_root.path());
        for (const QString &dir : {u"bin"_s, u"DAT"_s, u"LOG"_s, u"run"_s})
            if (!root.mkpath(dir))
                return false;
        QFile::setPermissions(path(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!QFile::copy(g_appPath, path(u"bin/zelmora"_s)))
            return false;
        // A store's month of sales: the shift grid and the rights check read it at start-up.
        if (!report({u"demo-db"_s, database(), u"--seed"_s, u"1"_s, u"--days"_s, u"31"_s}))
            return false;
        const QString ini = u"[PARAM]\r\nCustName=示範店\r\nIDMSG=../DAT/demo.db\r\nGCNT="_s + connection() +
                            u"\r\n"_s;
        QStringEncoder big5("Big5");
        QFile file(path(u"DAT/IDPARAM.INI"_s));
        return file.open(QIODevice::WriteOnly) && file.write(big5.encode(ini)) > 0 &&
               report({u"settings"_s, u"set"_s, u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"PDF"_s}) &&
               report({u"settings"_s, u"set"_s, u"SYS"_s, u"ID"_s, u"APID"_s, u"QN"_s}) &&
               report({u"settings"_s, u"set"_s, u"MX_TOR"_s, u"ADOCntStr"_s, u"QN"_s, connection()});
    }

    struct Start
    {
        qint64 wallMs = -1; ///< from launch to the first paint; -1 when the window never painted
        qint64 cpuMs = -1;  ///< processor time the program had used by then
    };

    Start timeFirstPaint()
    {
        if (!report({u"handover"_s, u"--user"_s, u"DEMO"_s, u"--group"_s, u"ADMIN"_s, u"--menu-db"_s,
                     connection()}))
            return {};
        QProcessEnvironment env = environment();
        env.insert(u"ZELMORA_FIRST_PAINT"_s, u"1"_s);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_root.path());
        process.setReadChannel(QProcess::StandardError);
        QElapsedTimer timer;
        timer.start();
        process.start(path(u"bin/zelmora"_s), {});
        static const QRegularExpression painted(u"zelmora: first paint after (\\d+) ms"_s);
        QString said;
        Start start;
        while (start.wallMs < 0 && timer.elapsed() < kTimeoutMs) {
            if (!process.waitForReadyRead(kTimeoutMs))
                break;
            said += QString::fromUtf8(process.readAllStandardError());
            const QRegularExpressionMatch match = painted.match(said);
            if (match.hasMatch()) {
                start.wallMs = timer.elapsed();
                start.cpuMs = match.captured(1).toLongLong();
            }
        }
        process.kill();
        process.waitForFinished();
        if (start.wallMs < 0)
            std::fprintf(stderr, "no first paint: %s\n", qPrintable(said));
        return start;
    }

private:
    QString path(const QString &relative) const { return QDir(m_root.path()).filePath(relative); }
    QString database() const { return path(u"DAT/demo.db"_s); }
    QString connection() const { return u"Provider=SQLite;Data Source="_s + database(); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &name : {u"ZELMORA_DEV"_s, u"ZELMORA_SCREENSHOT"_s, u"ZELMORA_AUTOANSWER"_s})
            env.remove(name);
        env.insert(u"QT_QPA_PLATFORM"_s, qEnvironmentVariable("QT_QPA_PLATFORM", u"offscreen"_s));
        env.insert(u"ZELMORA_SETTINGS"_s, path(u"settings.ini"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, path(u"run"_s));
        return env;
    }

    bool report(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(kReportPath, arguments);
        return process.waitForFinished(kTimeoutMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QTemporaryDir m_root;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    if (argc > 2)
        g_appPath = QString::fromLocal8Bit(argv[2]);
    Installation install;
    if (!install.create()) {
        std::fputs("could not set up the installation\n", stderr);
        return 1;
    }
    QList<qint64> wall;
    QList<qint64> cpu;
    for (int i = 0; i < runs; ++i) {
        const Installation::Start start = install.timeFirstPaint();
        if (start.wallMs < 0)
            return 1;
        if (i > 0) {
            wall.append(start.wallMs);
            cpu.append(start.cpuMs);
        }
    }
    std::printf("start to first paint of the main window (%s), %lld runs after one warm-up:\n",
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", u"offscreen"_s)), qlonglong(wall.size()));
    const auto print = [](const char *what, QList<qint64> ms) {
        std::sort(ms.begin(), ms.end());
        std::printf("  %s: median %lld ms, fastest %lld ms, slowest %lld ms\n", what, ms.at(ms.size() / 2),
                    ms.first(), ms.last());
    };
    print("wall clock", wall);
    print("processor time", cpu);
    return 0;
}
