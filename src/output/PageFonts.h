#pragma once

#include <QFont>
#include <QString>

namespace zelmora::output {

struct PageFont;

/// The installed family that stands in for a font a report names. The
/// Windows fonts of the reports do not exist on Linux; fonts-noto-cjk has
/// Traditional Chinese glyphs. "細明體" is a fixed-pitch font whose Latin
/// characters are half as wide as a Chinese one, and the reports line up
/// amounts with blanks counted in code-page bytes, so it becomes the
/// fixed-pitch "Zelmora Sans Mono CJK TC"; "新細明體" (proportional) becomes
/// "Zelmora Serif CJK TC"; everything else "Zelmora Sans CJK TC". These are
/// the page fonts the build makes from Noto Sans Mono CJK TC, Noto Serif CJK
/// TC and Noto Sans CJK TC (same glyphs, so that a PDF's text reads back as
/// the ideographs drawn); where they are missing the Noto faces stand in.
QString substituteFamily(const QString &name);

/// The font sized in twips: one pixel is one twip, so that measurements do
/// not depend on the resolution of any screen. Draw it on a painter scaled to
/// twips.
QFont pageQFont(const PageFont &font);

/// Throws zelmora::Error when no QGuiApplication exists (fonts need one).
void requireFonts();

} // namespace zelmora::output
