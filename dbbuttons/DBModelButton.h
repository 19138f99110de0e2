#pragma once
// A data-aware tool button for Qt's item models: one action (buttonType) on the rows
// a DBModelSource follows. It enables itself by the kit's rule (DBBtnRules.h) and
// the source's state, and a disabled button's tool tip says why, in its language;
// its hint (tool tip and text) is the type's default in that language unless set.
//
// Binding, in short:
//     auto* source = new DBBtnCmn::DBModelSource(window);
//     source->setMapper(mapper);          // and/or setView(tableView)
//     new DBBtnCmn::DBModelButton(DBBtnCmn::nbNext, source, toolbar);
//
// Enabling: while runtimeEnabled, every state change of the source recomputes the
// enabled state (enabledChanged fires only on a real change). setRuntimeEnabled(false)
// switches automatic enabling off (the button stays as it is, its tool tip says the
// program disabled it); setEnabled(false) by code does the same when it changes the
// state, setEnabled(true) switches it back on and re-evaluates at once.
//
// A click (mouse, keyboard, click(), a linked menu action, auto-repeat): the
// confirmation question (a delete button with confirmDelete asks "Delete record?" in
// its language; the question handler may change or add one), the before-action
// handler (which may take the action over), the source's operation, and the
// after-action handler, which learns whether the operation failed and may swallow the
// failure; otherwise the button shows the source's errorString() in an error box.
// Questions and error boxes go through one replaceable function
// (setDBMessageHandler), so tests answer them without blocking. Prior and Next repeat
// while held: first after 400 ms, then every 100 ms, plus one click on release.
//
// Ownership: the button references its source and menu action (QPointer) and owns
// nothing of them. User-interface thread only.

#include "DBBtnRules.h"

#include <QMessageBox>
#include <QPointer>
#include <QToolButton>

#include <functional>

class QAction;

namespace DBBtnCmn {

class DBModelSource;

// Shows a message box: Icon Question for a confirmation (the answer is the button
// chosen), Critical for a failure. Replaceable; the default is a modal QMessageBox.
using DBMessageHandler = std::function<QMessageBox::StandardButton(
    QWidget* parent, QMessageBox::Icon icon, const QString& text,
    QMessageBox::StandardButtons buttons)>;
// Installs handler for every later message of the kit and returns the one it
// replaces; an empty handler restores the standard message box.
DBBTN_EXPORT DBMessageHandler setDBMessageHandler(DBMessageHandler handler);
DBBTN_EXPORT QMessageBox::StandardButton showDBMessage(QWidget* parent, QMessageBox::Icon icon,
                                                       const QString& text,
                                                       QMessageBox::StandardButtons buttons);

// Binds every DBModelButton under root (a form designed with the buttons on it) to
// source.
DBBTN_EXPORT void bindDBButtons(QWidget* root, DBModelSource* source);

class DBBTN_EXPORT DBModelButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(DBBtnCmn::TDBButtonType buttonType READ buttonType WRITE setButtonType)
    Q_PROPERTY(DBBtnCmn::TDBButtonLanguage language READ language WRITE setLanguage)
    Q_PROPERTY(
        DBBtnCmn::TDBBDisableReasons disableReasons READ disableReasons WRITE setDisableReasons)
    Q_PROPERTY(bool confirmDelete READ confirmDelete WRITE setConfirmDelete)
    Q_PROPERTY(bool runtimeEnabled READ runtimeEnabled WRITE setRuntimeEnabled)
    Q_PROPERTY(QString hint READ hint WRITE setHint)
public:
    // Question: the confirmation text (empty: ask nothing); buttons: the box's buttons.
    using GetQuestionHandler = std::function<void(DBModelButton* sender, QString& question,
                                                  QMessageBox::StandardButtons& buttons)>;
    // actionIsDone: set it true to suppress the built-in action.
    using BeforeActionHandler = std::function<void(DBModelButton* sender, bool& actionIsDone)>;
    // error: true when the action failed; leave it true to have the error shown, set it
    // false to swallow it.
    using AfterActionHandler = std::function<void(DBModelButton* sender, bool& error)>;

    explicit DBModelButton(QWidget* parent = nullptr);
    DBModelButton(TDBButtonType type, DBModelSource* source, QWidget* parent = nullptr);
    ~DBModelButton() override;

    DBModelSource* source() const;
    void setSource(DBModelSource* source);

    TDBButtonType buttonType() const { return m_type; }
    // Brings the type's default hint (unless one was set), glyph, auto-repeat and
    // disable reasons along. Fails (std::out_of_range) for a value naming no type.
    void setButtonType(TDBButtonType type);
    TDBButtonLanguage language() const { return m_language; }
    // A default hint follows the language; also makes it the language of buttons
    // created later (DefaultDBButtonLanguage).
    void setLanguage(TDBButtonLanguage language);
    TDBBDisableReasons disableReasons() const { return m_reasons; }
    void setDisableReasons(TDBBDisableReasons reasons);
    bool confirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    bool runtimeEnabled() const { return m_runtimeEnabled; }
    void setRuntimeEnabled(bool on);
    // The button's name for the user: its text and, while enabled, its tool tip.
    QString hint() const { return m_hint; }
    void setHint(const QString& hint);

    // While disabled: why, after the short part of the hint ("Save: nothing is being
    // edited"); empty while enabled.
    QString disabledHint() const;

    // A menu (or toolbar) action mirrors the button: enabled with it, its status tip
    // saying why when disabled; triggering it clicks the button. Not owned.
    void setMenuAction(QAction* action);
    QAction* menuAction() const { return m_action; }

    void setGetQuestionHandler(GetQuestionHandler handler) { m_getQuestion = std::move(handler); }
    void setBeforeActionHandler(BeforeActionHandler handler) { m_before = std::move(handler); }
    void setAfterActionHandler(AfterActionHandler handler) { m_after = std::move(handler); }

    // --- what a subclass may change
    // The confirmation question for the current type; the handler may change both.
    virtual void getQuestion(QString& question, QMessageBox::StandardButtons& buttons);
    // Asks the question, if any; true means go on (OK or Yes).
    virtual bool confirmAction();
    // Recomputes the enabled state (and the menu action's) from the source's state.
    virtual void updateEnabledState();
    // The whole sequence of a click.
    virtual void performDataAction();

Q_SIGNALS:
    // The automatic rule changed the enabled state.
    void enabledStateChanged(bool enabled);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyHintAndGlyph();
    void applyToolTip();

    QPointer<DBModelSource> m_source;
    QMetaObject::Connection m_sourceConnection;
    QPointer<QAction> m_action;
    QMetaObject::Connection m_actionConnection;
    TDBButtonType m_type = nbCustom;
    TDBButtonLanguage m_language = blUSEnglish;
    TDBBDisableReasons m_reasons{};
    bool m_confirmDelete = true;
    bool m_runtimeEnabled = true;
    bool m_updating = false;
    bool m_ownEnabled = true; // the button's own enabled state, as last set
    QString m_hint;
    GetQuestionHandler m_getQuestion;
    BeforeActionHandler m_before;
    AfterActionHandler m_after;
};

} // namespace DBBtnCmn
