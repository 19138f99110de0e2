// Qt Designer's view of the kit: DBModelButton in the widget box (group "MorvaneKit"),
// with its type, language, disable reasons, delete question and hint among the
// properties a form sets. A form binds its buttons in code: bindDBButtons(form, source).

#include <MorvaneKit/DBModelButton.h>

#include <QIcon>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class DBModelButtonPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)
public:
    explicit DBModelButtonPlugin(QObject* parent = nullptr) : QObject(parent) {}

    QString name() const override { return QStringLiteral("DBBtnCmn::DBModelButton"); }
    QString group() const override { return QStringLiteral("MorvaneKit"); }
    QIcon icon() const override { return QIcon(QStringLiteral(":/morvanekit/TDBSPEEDBUTTON.png")); }
    QString toolTip() const override { return QStringLiteral("Data-aware button"); }
    QString whatsThis() const override {
        return QStringLiteral("A button for First, Prior, Next, Last, New, Delete, Edit, Save, "
                              "Cancel or Refresh on the record a DBModelSource follows.");
    }
    bool isContainer() const override { return false; }
    QWidget* createWidget(QWidget* parent) override {
        auto* button = new DBBtnCmn::DBModelButton(parent);
        button->setButtonType(DBBtnCmn::nbNext);
        return button;
    }
    QString includeFile() const override { return QStringLiteral("MorvaneKit/DBModelButton.h"); }
    QString domXml() const override {
        return QStringLiteral(R"(<ui language="c++">
 <widget class="DBBtnCmn::DBModelButton" name="dbButton">
  <property name="buttonType">
   <enum>DBBtnCmn::nbNext</enum>
  </property>
 </widget>
</ui>
)");
    }
};

#include "DBButtonsDesigner.moc"
