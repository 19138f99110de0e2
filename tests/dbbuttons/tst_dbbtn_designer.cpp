// The kit in Qt Designer: the plugin loads and makes a button, and a form designed
// with buttons on it (kit_form.ui, compiled by uic) gets the properties it set and
// follows the rule once bound to a source.

#include "ui_kit_form.h"

#include <MorvaneKit/DBModelButton.h>
#include <MorvaneKit/DBModelSource.h>

#include <QDataWidgetMapper>
#include <QPluginLoader>
#include <QStandardItemModel>
#include <QTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

using namespace DBBtnCmn;

class TstDBBtnDesigner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pluginMakesAButton();
    void designedFormFollowsTheRule();
};

void TstDBBtnDesigner::pluginMakesAButton() {
    QPluginLoader loader(QStringLiteral(MORVANEKIT_DESIGNER_PLUGIN));
    auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(loader.instance());
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    QCOMPARE(plugin->name(), QStringLiteral("DBBtnCmn::DBModelButton"));
    QCOMPARE(plugin->includeFile(), QStringLiteral("MorvaneKit/DBModelButton.h"));
    QVERIFY(plugin->domXml().contains(plugin->name()));
    QVERIFY(!plugin->icon().isNull());
    QWidget parent;
    QWidget* widget = plugin->createWidget(&parent);
    auto* button = qobject_cast<DBModelButton*>(widget);
    QVERIFY(button);
    // Designer sets properties by name, enumerations by their value names.
    QVERIFY(button->setProperty("buttonType", QVariant::fromValue(nbPost)));
    QCOMPARE(button->buttonType(), nbPost);
    QCOMPARE(button->text(), QStringLiteral("Save"));
}

void TstDBBtnDesigner::designedFormFollowsTheRule() {
    QWidget form;
    Ui::KitForm ui;
    ui.setupUi(&form);
    QCOMPARE(ui.dbNext->buttonType(), nbNext);
    QCOMPARE(ui.dbNext->language(), blTraditionalChinese);
    QCOMPARE(ui.dbNext->text(), QStringLiteral("次筆"));
    QVERIFY(!ui.dbDelete->confirmDelete());
    QStandardItemModel model(3, 1);
    QDataWidgetMapper mapper;
    mapper.setModel(&model);
    mapper.toFirst();
    DBModelSource source;
    source.setMapper(&mapper);
    bindDBButtons(&form, &source);
    QVERIFY(!ui.dbFirst->isEnabled());
    QVERIFY(ui.dbNext->isEnabled());
    QVERIFY(ui.dbDelete->isEnabled());
    ui.dbDelete->click(); // not asked: confirmDelete is false on the form
    QCOMPARE(model.rowCount(), 2);
}

QTEST_MAIN(TstDBBtnDesigner)
#include "tst_dbbtn_designer.moc"
