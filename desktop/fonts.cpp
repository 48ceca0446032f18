#include "fonts.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

bool FamilyListed(const QStringList& families, const QString& family)
{
    const QString qualified = family + QLatin1String(" [");
    for (const QString& listed : families)
        if (listed.compare(family, Qt::CaseInsensitive) == 0 || listed.startsWith(qualified, Qt::CaseInsensitive))
            return true;
    return false;
}

// A narrow face keeps even Щ whole and centred in a 33-pixel cell at 18 pt bold.
// The faces every Windows has do not: Tahoma cuts Ё and Й at the top, and Arial's
// Л sits off centre; the Windows build brings this one beside the program.
const QStringList& FittingFaces()
{
    static const QStringList faces{QStringLiteral("Liberation Sans Narrow")};
    return faces;
}

namespace {

// The fitting faces that a build for machines without them brings in "fonts"
// beside the program.
bool LoadBundledFaces()
{
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    bool loaded = false;
    for (const QString& file : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        loaded |= QFontDatabase::addApplicationFont(folder.filePath(file)) >= 0;
    return loaded;
}

}  // namespace

// "MS Sans Serif" is a Windows face, and only some of its versions have Cyrillic
// letters. Where it is missing, the font asks for a replacement by name: leaving
// fontconfig to find one for the missing family costs a tenth of the start. The
// list is read rather than asked with QFontDatabase::hasFamily, which would also
// run fontconfig's alias rules on every name.
const QString& ControlFace()
{
    static const QString face = [] {
        const QStringList families = QFontDatabase::families();
        const QString windowsFace = QStringLiteral("MS Sans Serif");
        if (FamilyListed(families, windowsFace)
            && QFontDatabase::writingSystems(windowsFace).contains(QFontDatabase::Cyrillic))
            return windowsFace;
        for (const QString& name : FittingFaces())
            if (FamilyListed(families, name))
                return name;
        if (LoadBundledFaces())
            return FittingFaces().front();
        // Where none is, the DejaVu faces at least have the Cyrillic letters.
        const QString condensed = QStringLiteral("DejaVu Sans Condensed");
        return FamilyListed(families, condensed) ? condensed : QStringLiteral("DejaVu Sans");
    }();
    return face;
}

QFont DialogFont()
{
    QFont font = QApplication::font();
    if (QFontInfo(font).fixedPitch())
        font.setFamily(ControlFace());
    return font;
}

// Liberation 2 declares its typographic line, which leaves out the accents: there
// Й and Ё reach five pixels above the line's top, and a cell centring that line
// cuts them. The text is moved down rather than its box grown, which would clip
// it where the box begins.
QMargins CellTextMargins(const QFont& font)
{
    QString capitals = QStringLiteral("Ё");
    for (char16_t letter = u'А'; letter <= u'Я'; ++letter)
        capitals += QChar(letter);
    const QFontMetrics metrics(font);
    const QRect ink = metrics.boundingRect(capitals);
    const int reach = -ink.top();
    const int depth = ink.bottom() + 1;
    const int drop = (reach - metrics.ascent() + metrics.descent() - depth) / 2;
    return drop > 0 ? QMargins(0, drop, 0, -drop) : QMargins();
}
