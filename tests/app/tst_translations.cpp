// The program's own messages: English as written, Traditional Chinese once the
// translations for a Chinese locale are installed (the window's fixed texts aside).

#include "app/Translations.h"

#include <QCoreApplication>
#include <QTest>

class TstTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void otherLocalesKeepTheEnglishSource();
    void chineseLocaleGetsTraditionalChinese_data();
    void chineseLocaleGetsTraditionalChinese();
};

void TstTranslations::otherLocalesKeepTheEnglishSource() {
    QVERIFY(!InstallMorvaneTranslations(QLocale(QLocale::German, QLocale::Germany)));
    QCOMPARE(QCoreApplication::translate("TFormMorvane", "Saved %1"), QStringLiteral("Saved %1"));
}

void TstTranslations::chineseLocaleGetsTraditionalChinese_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::newRow("status line") << "TFormMorvane"
                                 << "Saved %1"
                                 << "已儲存 %1";
    QTest::newRow("conflict dialog") << "ConflictDialog"
                                     << "Save the merged values"
                                     << "儲存合併結果";
    QTest::newRow("refusal report") << "TClientDataSet"
                                    << "Not saved either, held behind it: %1."
                                    << "以下變更排在其後，也未儲存：%1。";
    QTest::newRow("report of a change that did not reach the database") << "TClientDataSet"
                                                                        << "Not saved: %1.\n%2"
                                                                        << "未儲存：%1。\n%2";
    QTest::newRow("lost connection")
        << "db"
        << "The wait for the database server was cancelled. Nothing was written."
        << "已取消等候資料庫伺服器。沒有寫入任何資料。";
}

void TstTranslations::chineseLocaleGetsTraditionalChinese() {
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);
    static const bool installed =
        InstallMorvaneTranslations(QLocale(QLocale::Chinese, QLocale::China));
    QVERIFY(installed);
    QCOMPARE(QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData()),
             translation);
}

QTEST_GUILESS_MAIN(TstTranslations)
#include "tst_translations.moc"
