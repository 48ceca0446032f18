/*
 * Checks family matching against a fixed list, then the chosen control face against the machine's
 * own font database. The matching rows hold on any machine; the face check depends on the fonts
 * present.
 */
#include "fonts.h"

#include <QFontDatabase>
#include <QtTest>

class FaceTest : public QObject {
    Q_OBJECT

private slots:
    void listed_data();
    void listed();
    void controlFaceIsInstalled();
};

void FaceTest::listed_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("listed");

    // The Nimbus family is listed only with foundries in brackets, never bare, so finding it
    // depends on the " [" form of the match.
    const QStringList installed{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Condensed"),
                                QStringLiteral("Nimbus Sans [urw]"), QStringLiteral("Nimbus Sans [UKWN]")};
    QTest::newRow("as itself") << installed << QStringLiteral("DejaVu Sans Condensed") << true;
    QTest::newRow("any case") << installed << QStringLiteral("dejavu sans") << true;
    QTest::newRow("with a foundry") << installed << QStringLiteral("Nimbus Sans") << true;
    // No listed name equals "DejaVu" or starts with "DejaVu [", so a mere prefix such as that of
    // "DejaVu Sans" must not count.
    QTest::newRow("the start of a family") << installed << QStringLiteral("DejaVu") << false;
    QTest::newRow("the start of a foundry's family") << installed << QStringLiteral("Nimbus") << false;
    QTest::newRow("a longer name") << installed << QStringLiteral("Nimbus Sans Narrow") << false;
    QTest::newRow("missing") << installed << QStringLiteral("MS Sans Serif") << false;
    QTest::newRow("nothing installed") << QStringList() << QStringLiteral("DejaVu Sans") << false;
}

void FaceTest::listed()
{
    QFETCH(QStringList, families);
    QFETCH(QString, family);
    QFETCH(bool, listed);
    QCOMPARE(FamilyListed(families, family), listed);
}

// Qt's own answer is the judge: the face chosen must be one the machine has, and
// "MS Sans Serif" exactly where the machine has it with its Cyrillic letters.
void FaceTest::controlFaceIsInstalled()
{
    QVERIFY(QFontDatabase::hasFamily(ControlFace()));
    const QString windowsFace = QStringLiteral("MS Sans Serif");
    // The Cyrillic question is put only once the family is known to exist, as && stops at a
    // missing one.
    QCOMPARE(ControlFace() == windowsFace, QFontDatabase::hasFamily(windowsFace)
             && QFontDatabase::writingSystems(windowsFace).contains(QFontDatabase::Cyrillic));
}

QTEST_MAIN(FaceTest)
#include "fonts_test.moc"
