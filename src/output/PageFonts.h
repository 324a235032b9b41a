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
/// fixed-pitch "Noto Sans Mono CJK TC"; "新細明體" (proportional) becomes
/// "Noto Serif CJK TC"; everything else "Noto Sans CJK TC".
QString substituteFamily(const QString &name);

/// The font sized in twips: one pixel is one twip, so that measurements do
/// not depend on the resolution of any screen. Draw it on a painter scaled to
/// twips.
QFont pageQFont(const PageFont &font);

/// Throws zelmora::Error when no QGuiApplication exists (fonts need one).
void requireFonts();

} // namespace zelmora::output
