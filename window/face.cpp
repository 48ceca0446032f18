#include "face.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

bool FamilyListed(const QStringList& families, const QString& family)
{
    const QString qualified = family + QLatin1String(" [");
    for (const QString& listed : families)
        if (listed.compare(family, Qt::CaseInsensitive) == 0 || listed.startsWith(qualified, Qt::CaseInsensitive))
            return true;
    return false;
}

// "MS Sans Serif" is a Windows face. Where it is missing, the font asks for a
// replacement by name: leaving fontconfig to find one for the missing family costs
// a tenth of the start. A narrow face keeps even Щ whole and centred in a 33-pixel
// cell at 18 pt bold; the DejaVu faces are there for their Cyrillic. The list is
// read rather than asked with QFontDatabase::hasFamily, which would also run
// fontconfig's alias rules on every name.
const QString& ControlFace()
{
    static const QString face = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* name : {"MS Sans Serif", "Liberation Sans Narrow", "DejaVu Sans Condensed"})
            if (FamilyListed(families, QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        return QStringLiteral("DejaVu Sans");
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
