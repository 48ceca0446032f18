#pragma once

#include <QFont>
#include <QMargins>
#include <QString>
#include <QStringList>

// The face of every control: "MS Sans Serif" where it is installed with its
// Cyrillic letters, else the first installed of the faces that fit a cell, else a
// DejaVu face.
const QString& ControlFace();

// The faces that fit a cell, in the order they are tried after "MS Sans Serif".
const QStringList& FittingFaces();

// Whether `families`, as QFontDatabase::families() lists them, holds `family`:
// listed as itself, or as "Family [Foundry]" where two foundries make it.
bool FamilyListed(const QStringList& families, const QString& family);

// The dialog's face: the desktop's own, unless that is a monospace one (as
// fontconfig's "sans-serif" becomes where Liberation is the only family
// installed); then the controls' face, at the desktop's size.
QFont DialogFont();

// The text margins that keep every Cyrillic capital whole in a cell of `font`:
// none where the face's line holds its tallest capitals, else the text moved down
// until their ink is centred where the line was.
QMargins CellTextMargins(const QFont& font);
