/*
 * Checks that no two files a command will write are the same file, then writes them. Each path
 * becomes a Destination: the device and inode when the file exists, otherwise the path with links
 * and "." resolved. Anything that reaches standard output is labelled as standard output.
 * conflictingOutputs compares every pair of outputs. writePlannedOutputs runs that check first and
 * writes nothing on a clash; otherwise it tries every output and reports each failure. A folder is
 * left out of the check, since outputFile picks its file name later.
 */
#include "OutputTargets.h"

#include "Commands.h"

#include "output/EscPos.h"
#include "output/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

const QString kStandardOutput = u"standard output"_s;

// What an output ends in: a file's device and inode once it exists, else its
// path with links and "." resolved as far as they exist.
struct Destination
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    QString shown;

    // Device and inode match hard links and different spellings of one existing file. The resolved
    // paths decide only when neither file exists.
    bool sameAs(const Destination &other) const
    {
        if (exists && other.exists)
            return device == other.device && inode == other.inode;
        return !exists && !other.exists && shown == other.shown;
    }
};

QString resolvedPath(const QString &path)
{
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // A link to a file not there yet ends where the link points.
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops)
        info = QFileInfo(QDir::cleanPath(info.symLinkTarget()));
    // canonicalFilePath is empty when the folder does not exist, so the cleaned absolute path is
    // kept as it is. For example, "new/../x.csv" becomes "x.csv" under the working directory.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

Destination destinationOf(const QString &path)
{
    Destination d;
    struct stat info;
    const bool standard = output::isStandardOutput(path);
    d.shown = standard ? kStandardOutput : resolvedPath(path);
    // "-" is looked up through the open standard output descriptor, so a redirect to a file gives
    // that file's device and inode.
    const int found = path == u"-"_s ? ::fstat(STDOUT_FILENO, &info)
                                     : ::stat(QFile::encodeName(path).constData(), &info);
    if (found == 0) {
        d.exists = true;
        d.device = info.st_dev;
        d.inode = info.st_ino;
        // Whatever standard output reaches counts as standard output.
        struct stat out;
        // For example, running with "> r.csv" and "--csv r.csv" names the clash as standard output
        // rather than as r.csv.
        if (!standard && ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == info.st_dev && out.st_ino == info.st_ino)
            d.shown = kStandardOutput;
    }
    return d;
}

bool namesFolder(const QString &path)
{
    // "-" never counts as a folder. A trailing "/" counts as one even before the folder exists.
    return path != u"-"_s && (path.endsWith(u'/') || QFileInfo(path).isDir());
}

} // namespace

QList<NamedOutput> namedOutputs(const BatchArgs &args)
{
    QList<NamedOutput> outputs;
    for (const auto &[option, path] : {NamedOutput{u"--csv"_s, args.csv}, {u"--pdf"_s, args.pdf}, {u"--text"_s, args.text}, {u"--json"_s, args.json}, {u"--chart"_s, args.chart}})
        if (!path.isEmpty() && !namesFolder(path))
            outputs.append({option, path});
    for (const QString &printer : args.print) {
        const output::escpos::Address address = output::escpos::parseDevice(printer);
        // Only printers that are reached through a file or a device file can collide with another
        // output, so all other printer addresses are skipped.
        if (address.kind == output::escpos::Address::Kind::File
            || address.kind == output::escpos::Address::Kind::DeviceFile)
            outputs.append({u"--print"_s, address.path});
    }
    return outputs;
}

QString conflictingOutputs(const QList<NamedOutput> &outputs)
{
    QList<Destination> destinations;
    for (const NamedOutput &o : outputs)
        destinations.append(destinationOf(o.second));
    // Only the first clashing pair is reported, in the order of the outputs.
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        for (qsizetype j = i + 1; j < outputs.size(); ++j) {
            if (destinations.at(i).sameAs(destinations.at(j)))
                return u"%1 and %2 both write %3"_s.arg(outputs.at(i).first, outputs.at(j).first,
                                                         destinations.at(i).shown);
        }
    }
    return {};
}

QString conflictingOutputs(const BatchArgs &args)
{
    return conflictingOutputs(namedOutputs(args));
}

QString outputFile(const QString &path, const QString &proposedName, const QString &extension)
{
    return namesFolder(path) ? QDir(path).filePath(proposedName + extension) : path;
}

int writePlannedOutputs(const QList<PlannedOutput> &outputs)
{
    QList<NamedOutput> files;
    // A printer has no file, and standard output without an option has nothing to name it, so both
    // are left out of the check.
    for (const PlannedOutput &o : outputs)
        if (!o.file.isEmpty() && !o.option.isEmpty())
            files.append({o.option, o.file});
    if (const QString conflict = conflictingOutputs(files); !conflict.isEmpty()) {
        printError(conflict);
        return 2;
    }
    QStringList written;
    QStringList notWritten;
    for (const PlannedOutput &o : outputs) {
        QString error;
        if (o.write(&error)) {
            written.append(o.name);
        } else {
            printError(o.failure + u": "_s + error);
            notWritten.append(o.name);
        }
    }
    if (notWritten.isEmpty())
        return 0;
    // With a single output, its own failure line already says everything, so no summary is
    // printed.
    if (outputs.size() > 1)
        printError(u"written: %1; not written: %2"_s.arg(written.isEmpty() ? u"none"_s : written.join(u", "_s),
                                                          notWritten.join(u", "_s)));
    return 1;
}

} // namespace zelmora::cli
