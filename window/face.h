#pragma once

#include <QString>
#include <QStringList>

// The face of every control: "MS Sans Serif" where it is installed, else the first
// installed of the faces that fit a cell.
const QString& ControlFace();

// Whether `families`, as QFontDatabase::families() lists them, holds `family`:
// listed as itself, or as "Family [Foundry]" where two foundries make it.
bool FamilyListed(const QStringList& families, const QString& family);
