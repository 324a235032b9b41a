/*
 * Reads a password from standard input. When input is not a terminal it reads one line; at a
 * terminal it shows two prompts, hides the typing and requires both entries to match. Echo is off
 * only while a line is read, and each failure prints one error line and returns nothing.
 */
#include "PasswordInput.h"

#include "Commands.h"

#include <cstdio>

#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

// One line of standard input without its line end; nullopt at its end or past maxLength.
std::optional<QByteArray> readLine(qsizetype maxLength)
{
    QByteArray line;
    // Reading stops at a newline or at end of input, so a last line without a newline is still
    // returned.
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin)) {
        if (line.size() > maxLength)
            return std::nullopt;
        line.append(char(c));
    }
    // Only an empty read at end of input means no line. An empty line with more input after it
    // comes back as an empty array.
    if (line.isEmpty() && std::feof(stdin))
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

std::optional<QByteArray> readHidden(const char *prompt, qsizetype maxLength)
{
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::optional<QByteArray> line = readLine(maxLength);
    if (terminal) {
        // The saved settings come back even when the read failed. The newline takes the place of
        // the one the hidden typing did not echo.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    return line;
}

} // namespace

std::optional<QByteArray> readPasswordInput(const QString &command, qsizetype maxLength)
{
    if (!isatty(STDIN_FILENO)) {
        std::optional<QByteArray> password = readLine(maxLength);
        if (!password || password->isEmpty()) {
            printError(u"%1: no password on standard input (or longer than %2 bytes)"_s.arg(command).arg(maxLength));
            return std::nullopt;
        }
        return password;
    }
    std::optional<QByteArray> first = readHidden("Password: ", maxLength);
    if (!first || first->isEmpty()) {
        printError(command + u": no password given"_s);
        return std::nullopt;
    }
    const std::optional<QByteArray> second = readHidden("Password again: ", maxLength);
    if (!second || *second != *first) {
        printError(command + u": the two passwords differ; nothing stored"_s);
        return std::nullopt;
    }
    return first;
}

} // namespace zelmora::cli
