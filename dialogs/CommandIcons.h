#pragma once
// The glyphs of the main window's and the layout designer's commands, by component name
// ("AcFileSave" ...), drawn in code: the project's own pictures, no image files.
#include <QIcon>
#include <QImage>
#include <string>
#include <vector>

QIcon CommandIcon(const std::string& name);
// The 16 x 16 picture of a command; a null image for a command without a glyph.
QImage CommandIconPicture(const std::string& name);
