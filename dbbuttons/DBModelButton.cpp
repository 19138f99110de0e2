/*
 * Binds the button rules to a Qt tool button working on a DBModelSource. A change of the source's
 * state, or of the button's type, language or reasons, leads to updateEnabledState, which applies
 * the enabling rule and then refreshes the tips and the linked menu action. A click leads to
 * performDataAction, which hands the question, the handlers and the source's operation to
 * RunDBButtonAction and shows a failed operation as a message. Messages go to one process-wide
 * handler when it is set, otherwise to a QMessageBox.
 */
#include "DBModelButton.h"

#include "DBModelSource.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <stdexcept>

// The kit's glyphs live in the library under :/morvanekit/.
static void InitKitGlyphs() {
    // The static runs the registration once. The function stands outside the namespace because
    // Q_INIT_RESOURCE cannot be used inside one.
    static const bool done = [] {
        Q_INIT_RESOURCE(morvanekit_glyphs);
        return true;
    }();
    Q_UNUSED(done);
}

namespace DBBtnCmn {

namespace {

DBMessageHandler& CurrentHandler() {
    static DBMessageHandler handler;
    return handler;
}

// Raised by a failed operation of the source; carries its errorString().
class DBModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

// Returns the handler that was set before, so a caller can put it back; an empty handler brings
// back the message box.
DBMessageHandler setDBMessageHandler(DBMessageHandler handler) {
    return std::exchange(CurrentHandler(), std::move(handler));
}

// Reaches buttons at any depth below root, but not root itself, nor buttons added later. A null
// source unbinds them.
void bindDBButtons(QWidget* root, DBModelSource* source) {
    for (DBModelButton* button : root->findChildren<DBModelButton*>())
        button->setSource(source);
}

QMessageBox::StandardButton showDBMessage(QWidget* parent, QMessageBox::Icon icon,
                                          const QString& text,
                                          QMessageBox::StandardButtons buttons) {
    // A copy: the handler may replace itself while it runs.
    if (const DBMessageHandler handler = CurrentHandler(); handler)
        return handler(parent, icon, text, buttons);
    QMessageBox box(icon, parent ? parent->window()->windowTitle() : QString(), text, buttons,
                    parent);
    return QMessageBox::StandardButton(box.exec());
}

DBModelButton::DBModelButton(QWidget* parent) : QToolButton(parent) {
    m_language = DefaultDBButtonLanguage;
    // A toolbar button: it leaves the focus where the user is typing.
    setFocusPolicy(Qt::NoFocus);
    setAutoRepeatDelay(400);
    setAutoRepeatInterval(100);
    // Mouse clicks, auto-repeat ticks and the menu action's click() all arrive through this
    // signal, so they take the same path.
    connect(this, &QToolButton::clicked, this, [this] { performDataAction(); });
    updateEnabledState();
}

DBModelButton::DBModelButton(TDBButtonType type, DBModelSource* source, QWidget* parent)
    : DBModelButton(parent) {
    // The type goes first, so that the source's state is judged by that type's disable reasons
    // from the start.
    setButtonType(type);
    setSource(source);
}

DBModelButton::~DBModelButton() {
    // Ends the action's connection while the button is still whole; the action itself is not
    // deleted.
    setMenuAction(nullptr);
}

DBModelSource* DBModelButton::source() const {
    return m_source;
}

void DBModelButton::setSource(DBModelSource* source) {
    // Without this the previous source would go on driving the button, and setting the same source
    // twice would connect it twice.
    disconnect(m_sourceConnection);
    m_source = source;
    if (source)
        m_sourceConnection =
            connect(source, &DBModelSource::stateChanged, this, &DBModelButton::updateEnabledState);
    updateEnabledState();
}

void DBModelButton::setButtonType(TDBButtonType type) {
    RequireButtonType(type);
    if (type == m_type) return;
    // A default hint of any type in the current language is replaced, a hint of the caller's own
    // is kept: going from nbFirst to nbPost turns "First" into "Save" but leaves "Start" alone.
    const bool followsDefault = m_hint.isEmpty() || IsDefaultHint(m_hint, m_language);
    m_type = type;
    if (followsDefault) m_hint = DBButtonHints[m_language][type].toString();
    // This overwrites reasons set earlier, so setDisableReasons must come after the type is
    // chosen.
    if (type != nbCustom) m_reasons = DBButtonDefaultDisableReasons[type];
    setAutoRepeat(DBButtonAutoRepeat[type]);
    applyHintAndGlyph();
    updateEnabledState();
}

void DBModelButton::setLanguage(TDBButtonLanguage language) {
    RequireLanguage(language);
    if (language == m_language) return;
    // The hint is compared while m_language is still the old one: "Save" is recognised as English
    // and becomes "Sichern" for blGerman.
    if (m_type != nbCustom && (m_hint.isEmpty() || IsDefaultHint(m_hint, m_language)))
        m_hint = DBButtonHints[language][m_type].toString();
    m_language = language;
    DefaultDBButtonLanguage = language;
    applyHintAndGlyph();
    updateEnabledState();
}

void DBModelButton::setDisableReasons(TDBBDisableReasons reasons) {
    m_reasons = reasons;
    updateEnabledState();
}

void DBModelButton::setHint(const QString& hint) {
    m_hint = hint;
    applyHintAndGlyph();
    applyToolTip();
}

void DBModelButton::applyHintAndGlyph() {
    setText(m_hint.section(QLatin1Char('|'), 0, 0));
    if (m_type == nbCustom) return; // a custom button keeps the icon it was given
    InitKitGlyphs();
    const QImage both(QStringLiteral(":/morvanekit/dbn_%1.png").arg(DBButtonGlyphNames[m_type]));
    // Without an image for the type, the button keeps the icon it has.
    if (both.isNull()) return;
    // Two images side by side: normal, then disabled.
    const int w = both.width() / 2;
    QIcon icon;
    // An image 32 pixels wide gives columns 0 to 15 as normal and 16 to 31 as disabled.
    icon.addPixmap(QPixmap::fromImage(both.copy(0, 0, w, both.height())), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(both.copy(w, 0, w, both.height())), QIcon::Disabled);
    setIcon(icon);
}

// Switching it off leaves the button enabled or disabled as it is, because updateEnabledState then
// only refreshes the tips.
void DBModelButton::setRuntimeEnabled(bool on) {
    m_runtimeEnabled = on;
    updateEnabledState();
}

void DBModelButton::updateEnabledState() {
    if (m_runtimeEnabled) {
        const bool was = isEnabled();
        // Without a source the default state is not Active, so the button goes off whatever its
        // reasons are.
        const TDBDataState s = m_source ? m_source->state() : TDBDataState{};
        const bool on = IsEnabledBy(m_reasons, s);
        // setEnabled delivers its change event before it returns; the flag tells changeEvent that
        // the change came from here. The earlier value is put back so that a nested call does not
        // clear the flag too soon.
        const bool before = std::exchange(m_updating, true);
        setEnabled(on);
        m_ownEnabled = on;
        m_updating = before;
        // Compares the effective state: under a disabled parent isEnabled() stays false and
        // nothing is emitted. A slot must not delete the button, since applyToolTip still follows.
        if (isEnabled() != was) Q_EMIT enabledStateChanged(isEnabled());
    }
    applyToolTip();
}

void DBModelButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() != QEvent::EnabledChange || m_updating) return;
    // Code set the button's own enabled state (a parent's change leaves it as it was):
    // its word on automatic enabling. Disabling switches it off; enabling switches it
    // on and re-evaluates at once.
    const bool ownEnabled = !testAttribute(Qt::WA_ForceDisabled);
    // Equal means that only a parent's state changed. WA_ForceDisabled is read above because
    // isEnabled() would mix the parent's state in.
    if (ownEnabled == m_ownEnabled) return;
    m_ownEnabled = ownEnabled;
    m_runtimeEnabled = ownEnabled;
    updateEnabledState();
}

// A button that is off only through its parent has no reason that holds, so the result is empty
// and the tips show the plain hint.
QString DBModelButton::disabledHint() const {
    if (isEnabled()) return {};
    const TDBDataState s = m_source ? m_source->state() : TDBDataState{};
    return DisabledText(m_language, m_type, m_hint, m_runtimeEnabled, m_reasons, s);
}

void DBModelButton::applyToolTip() {
    const QString why = disabledHint();
    setToolTip(why.isEmpty() ? m_hint.section(QLatin1Char('|'), 0, 0) : why);
    // Everything after the first '|': "Save|Store the record" gives "Store the record", and a hint
    // without '|' gives an empty status tip.
    const QString status = m_hint.section(QLatin1Char('|'), 1);
    setStatusTip(why.isEmpty() ? status : why);
    if (m_action) {
        m_action->setEnabled(isEnabled());
        m_action->setStatusTip(why);
        m_action->setToolTip(why.isEmpty() ? m_hint.section(QLatin1Char('|'), 0, 0) : why);
    }
}

void DBModelButton::setMenuAction(QAction* action) {
    if (action == m_action) return;
    disconnect(m_actionConnection);
    m_action = action;
    if (!action) return;
    m_actionConnection = connect(action, &QAction::triggered, this, [this] {
        // The action's enabled state is a copy made by applyToolTip, so the button itself is asked
        // again.
        if (isEnabled()) click();
    });
    applyToolTip();
}

void DBModelButton::getQuestion(QString& question, QMessageBox::StandardButtons& buttons) {
    // The handler receives the default and may change it: clearing the text skips the
    // confirmation, and setting one makes any type ask.
    question = DefaultQuestion(m_language, m_type, m_confirmDelete);
    buttons = QMessageBox::Ok | QMessageBox::Cancel;
    // A copy: the handler may free the button, and the handler with it.
    if (const GetQuestionHandler handler = m_getQuestion; handler) handler(this, question, buttons);
}

bool DBModelButton::confirmAction() {
    QString question;
    QMessageBox::StandardButtons buttons;
    getQuestion(question, buttons);
    if (question.isEmpty()) return true;
    const QMessageBox::StandardButton answer =
        showDBMessage(this, QMessageBox::Question, question, buttons);
    // Yes counts too, because a handler may have replaced the Ok and Cancel buttons.
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

void DBModelButton::performDataAction() {
    const QPointer<DBModelButton> alive(this);
    TDBActionSteps steps;
    // The steps below hold a bare this, so they may run only while this pointer is set;
    // RunDBButtonAction asks before each one.
    steps.Gone = [&] { return !alive; };
    steps.Confirm = [this] { return confirmAction(); };
    steps.Before = [this](bool& actionIsDone) {
        if (const BeforeActionHandler handler = m_before; handler) handler(this, actionIsDone);
    };
    steps.Operation = [this] {
        // The false from perform becomes an exception, which is how RunDBButtonAction learns of a
        // failure. Without a source nothing is done and the click counts as completed.
        if (m_source && !m_source->perform(m_type))
            throw DBModelError(m_source->errorString().toStdString());
    };
    steps.After = [this](bool& error) {
        if (const AfterActionHandler handler = m_after; handler) handler(this, error);
    };
    // Only a failed source operation is caught here; an exception of another type, say from a
    // handler, passes on to the caller.
    try {
        RunDBButtonAction(m_type, steps);
    } catch (const DBModelError& e) {
        // Qt's event loop takes no exceptions: the failure is shown here. A held
        // button stops repeating first, or every tick would show it again.
        if (!alive) return;
        setDown(false);
        showDBMessage(this, QMessageBox::Critical, QString::fromStdString(e.what()),
                      QMessageBox::Ok);
    }
}

} // namespace DBBtnCmn
