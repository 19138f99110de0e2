// The program's own messages: English as written, Traditional Chinese once the
// translations for a Chinese locale are installed (the window's fixed texts aside).

#include "app/Translations.h"
#include "dbbuttons/DBSBtn.h"
#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"
#include "platform/data/TConnectionsFile.h"
#include "tests/TestKit.h"
#include "tests/data/DataTestKit.h"
#include "tests/firebird/FbTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <functional>

class TstTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void otherLocalesKeepTheEnglishSource();
    void chineseLocaleGetsTraditionalChinese_data();
    void chineseLocaleGetsTraditionalChinese();
    void dataLayerErrorsInChinese_data();
    void dataLayerErrorsInChinese();
    void fixedTextsStayAsWritten_data();
    void fixedTextsStayAsWritten();
    void requiredFieldMessageInChinese();
    void everyTranslationKeepsItsPlaceholders_data();
    void everyTranslationKeepsItsPlaceholders();
    void translationFileIsWholeTraditionalChinese();
};

namespace {

// The Traditional Chinese translations, installed once for the rest of the program.
bool ChineseInstalled() {
    static const bool installed =
        InstallMorvaneTranslations(QLocale(QLocale::Chinese, QLocale::Taiwan));
    return installed;
}

struct TsEntry {
    QString context;
    QString source;
    QString translation; // the first numerus form for a plural message
    bool numerus = false;
    bool unfinished = false;
    int emptyForms = 0; // numerus forms left empty
};

// The languages the translation source file names on its root element.
struct TsLanguages {
    QString language;
    QString sourceLanguage;
};

// Every message of the translation source file, as lupdate and the translator left it.
std::vector<TsEntry> TsEntries(TsLanguages* languages = nullptr) {
    std::vector<TsEntry> entries;
    QFile file(QStringLiteral(MORVANE_TS_FILE));
    if (!file.open(QIODevice::ReadOnly)) return entries;
    QXmlStreamReader xml(&file);
    QString context;
    TsEntry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"message") entries.push_back(entry);
        if (!xml.isStartElement()) continue;
        const auto name = xml.name();
        if (name == u"TS" && languages) {
            languages->language = xml.attributes().value(QLatin1String("language")).toString();
            languages->sourceLanguage =
                xml.attributes().value(QLatin1String("sourcelanguage")).toString();
        } else if (name == u"name") {
            context = xml.readElementText();
        } else if (name == u"message") {
            entry = TsEntry{
                context, {}, {}, xml.attributes().value(QLatin1String("numerus")) == u"yes", false};
        } else if (name == u"source") {
            entry.source = xml.readElementText();
        } else if (name == u"translation") {
            entry.unfinished = xml.attributes().hasAttribute(QLatin1String("type"));
            if (!entry.numerus) entry.translation = xml.readElementText();
        } else if (name == u"numerusform") {
            const QString form = xml.readElementText();
            if (form.isEmpty()) ++entry.emptyForms;
            if (entry.translation.isEmpty()) entry.translation = form;
        }
    }
    if (xml.hasError()) qWarning("%s: %s", MORVANE_TS_FILE, qPrintable(xml.errorString()));
    return entries;
}

// The placeholders of a text (%1 ... %99, %n), sorted: a translation may move them
// but must keep every one, as often as the source has it.
QStringList Placeholders(const QString& Text) {
    static const QRegularExpression placeholder(QStringLiteral("%(\\d{1,2}|n)"));
    QStringList found;
    for (const auto& m : placeholder.globalMatch(Text))
        found << m.captured();
    found.sort();
    return found;
}

} // namespace

void TstTranslations::initTestCase() {
    RegisterFirebirdDriver();
}

void TstTranslations::otherLocalesKeepTheEnglishSource() {
    QVERIFY(!InstallMorvaneTranslations(QLocale(QLocale::German, QLocale::Germany)));
    QCOMPARE(QCoreApplication::translate("CategoryWork", "Saved %1"), QStringLiteral("Saved %1"));
    CategoryData data;
    QCOMPARE(testkit::errorOf([&] { data.cds->FieldByName(QStringLiteral("RATE")); }),
             QString::fromUtf8(DbConsts::SFieldNotFound).arg(u"CDS", u"RATE"));
    // The required-field message too, as written.
    CategoryData one(1);
    one.code->SetRequired(true);
    one.code->SetDisplayLabel(QStringLiteral("CODE"));
    one.cds->Append();
    QCOMPARE(testkit::errorOf([&] { one.cds->Post(); }),
             QStringLiteral("Field 'CODE' must have a value"));
}

void TstTranslations::chineseLocaleGetsTraditionalChinese_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::newRow("status line") << "CategoryWork"
                                 << "Saved %1"
                                 << "已儲存 %1";
    QTest::newRow("conflict dialog's title, by case") << "CategoryWork"
                                                      << "Another user deleted this category"
                                                      << "其他使用者已刪除此類別";
    QTest::newRow("conflict dialog") << "ConflictDialog"
                                     << "Save the merged values"
                                     << "儲存合併結果";
    QTest::newRow("refusal report") << "DbConsts"
                                    << "Not saved either, held behind it: %1."
                                    << "以下變更排在其後，也未儲存：%1。";
    QTest::newRow("report of a change that did not reach the database") << "DbConsts"
                                                                        << "Not saved: %1.\n%2"
                                                                        << "未儲存：%1。\n%2";
    QTest::newRow("cancelled wait")
        << "DbConsts"
        << "The wait for the database server was cancelled. Nothing was written."
        << "已取消等候資料庫伺服器。沒有寫入任何資料。";
}

void TstTranslations::chineseLocaleGetsTraditionalChinese() {
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QVERIFY(ChineseInstalled());
    QCOMPARE(QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData()),
             translation);
}

void TstTranslations::dataLayerErrorsInChinese_data() {
    QTest::addColumn<std::function<void()>>("operation");
    QTest::addColumn<QString>("message");
    // Real operations on the in-memory categories (CDS: CODE of 10 characters, NAME) and
    // on a real connection configuration file.
    QTest::newRow("unknown field") << std::function<void()>([] {
        CategoryData data(2);
        data.cds->FieldByName(QStringLiteral("RATE"));
    }) << QStringLiteral("CDS：找不到欄位「RATE」");
    QTest::newRow("value too long") << std::function<void()>([] {
        CategoryData data(2);
        data.code->SetDisplayLabel(QStringLiteral("稅類別代號"));
        data.code->SetAsString(QStringLiteral("代號一二三四五六七八九"));
    }) << QStringLiteral("欄位「稅類別代號」的值太長：共 11 個字元，最多只能有 10 個");
    QTest::newRow("closed dataset") << std::function<void()>([] {
        CategoryData data(2);
        data.cds->Close();
        data.cds->Edit();
    }) << QStringLiteral("無法對已關閉的資料集執行此操作");
    auto dir = std::shared_ptr<QTemporaryDir>(testkit::ScratchDir("translations"));
    const QString ini = dir->filePath(QStringLiteral("connections.ini"));
    QTest::newRow("connections.ini line") << std::function<void()>([dir, ini] {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Quenza]\nDriverName=Interbase\nDatabase\n");
        f.close();
        TConnectionsFile::Load(ini);
    }) << ini + QStringLiteral(" 第 3 行：應為「[連線名稱]」或「名稱=值」");
    const QString missing = dir->filePath(QStringLiteral("missing.fdb"));
    QTest::newRow("missing database file") << std::function<void()>([dir, missing] {
        db::Driver::Create(QStringLiteral("Interbase"))->Attach(fbtest::EmbeddedParams(missing));
    }) << QStringLiteral("無法以使用者「SYSDBA」開啟資料庫「%1」\n").arg(missing);
}

// The message, or for the driver's failures the words leading the database's own (the
// first line, which the database's own words follow).
void TstTranslations::dataLayerErrorsInChinese() {
    QFETCH(std::function<void()>, operation);
    QFETCH(QString, message);
    QVERIFY(ChineseInstalled());
    const QString error = testkit::errorOf(operation);
    if (message.endsWith(u'\n'))
        QVERIFY2(error.startsWith(message), qPrintable(error));
    else
        QCOMPARE(error, message);
}

void TstTranslations::fixedTextsStayAsWritten_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("type");
    for (int l = 0; l < DBButtonLanguageCount; ++l)
        for (int t = 0; t < DBButtonTypeCount; ++t)
            QTest::addRow("%s %s", QMetaEnum::fromType<TDBButtonLanguage>().valueToKey(l),
                          QMetaEnum::fromType<TDBButtonType>().valueToKey(t))
                << l << t;
}

// The kit's hints and its delete question read as the kit's tables write them: they
// are the button's language, not the program's translations.
void TstTranslations::fixedTextsStayAsWritten() {
    QFETCH(int, language);
    QFETCH(int, type);
    QVERIFY(ChineseInstalled());
    TDBSpeedButton button;
    button.SetLanguage(TDBButtonLanguage(language));
    button.SetDataButtonType(TDBButtonType(type));
    QCOMPARE(button.Hint(), DBButtonHints[language][type].toString());
    QString question;
    TMsgDlgButtons buttons;
    int helpCtx = 0;
    button.GetQuestion(question, buttons, helpCtx);
    QCOMPARE(question, type == nbDelete ? DBButtonDeleteQuestions[language].toString() : QString());
}

// The required-field message is translated like the rest of the data layer's; its
// English source stays as written, and a refused post reads it in Chinese, the label
// filled in.
void TstTranslations::requiredFieldMessageInChinese() {
    QVERIFY(ChineseInstalled());
    QCOMPARE(QString::fromUtf8(DbConsts::SFieldRequired),
             QStringLiteral("Field '%1' must have a value"));
    bool held = false;
    for (const TsEntry& e : TsEntries())
        if (e.context == u"DbConsts" && e.source == QString::fromUtf8(DbConsts::SFieldRequired))
            held = !e.unfinished && !e.translation.isEmpty();
    QVERIFY(held);
    CategoryData data(1);
    data.code->SetRequired(true);
    data.code->SetDisplayLabel(QStringLiteral("稅類別代號"));
    data.cds->Append();
    QCOMPARE(testkit::errorOf([&] { data.cds->Post(); }),
             QStringLiteral("欄位「稅類別代號」必須有值"));
}

void TstTranslations::everyTranslationKeepsItsPlaceholders_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<bool>("numerus");
    QTest::addColumn<bool>("unfinished");
    const auto entries = TsEntries();
    QVERIFY2(!entries.empty(), MORVANE_TS_FILE);
    for (const TsEntry& e : entries)
        QTest::addRow("%s: %s", qPrintable(e.context), qPrintable(e.source.left(40)))
            << e.context << e.source << e.translation << e.numerus << e.unfinished;
}

// Every message is translated, keeps each placeholder of its source, and reaches the
// program through the compiled translations.
void TstTranslations::everyTranslationKeepsItsPlaceholders() {
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QFETCH(bool, numerus);
    QFETCH(bool, unfinished);
    QVERIFY(ChineseInstalled());
    QVERIFY(!unfinished);
    QVERIFY(!translation.isEmpty());
    QCOMPARE(Placeholders(translation), Placeholders(source));
    const QByteArray ctx = context.toUtf8(), src = source.toUtf8();
    if (numerus)
        QCOMPARE(QCoreApplication::translate(ctx.constData(), src.constData(), nullptr, 1),
                 QString(translation).replace(QLatin1String("%n"), QLatin1String("1")));
    else
        QCOMPARE(QCoreApplication::translate(ctx.constData(), src.constData()), translation);
}

// The file is the Traditional Chinese one, for English sources, and holds no message
// without a finished translation: none unfinished, vanished or obsolete (lupdate's
// marks), none empty, no plural form left empty.
void TstTranslations::translationFileIsWholeTraditionalChinese() {
    TsLanguages languages;
    const auto entries = TsEntries(&languages);
    QVERIFY2(!entries.empty(), MORVANE_TS_FILE);
    QCOMPARE(languages.language, QStringLiteral("zh_TW"));
    QCOMPARE(languages.sourceLanguage, QStringLiteral("en"));
    QStringList lacking;
    for (const TsEntry& e : entries)
        if (e.unfinished || e.translation.isEmpty() || e.emptyForms > 0)
            lacking << e.context + QStringLiteral(": ") + e.source;
    QVERIFY2(lacking.isEmpty(), qPrintable(lacking.join(u'\n')));
}

QTEST_MAIN(TstTranslations)
#include "tst_translations.moc"
