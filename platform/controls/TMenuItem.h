#pragma once
// A command of a menu. Click() fires OnClick with the item as sender; the item's
// QAction (for placing it in Qt menus) triggers Click(). OnClick is a single handler:
// code that takes it over keeps the previous one and hands it back when done.
//
// The action's status tip and tool tip say why the item is disabled while whoever
// disables it gives a reason (DisabledReason, not stored), else they show the Hint.

#include "platform/classes/TComponent.h"
#include "platform/classes/TEvent.h"

#include <QString>

class QAction;

class TMenuItem : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
public:
    Q_INVOKABLE explicit TMenuItem(TComponent* AOwner = nullptr);
    ~TMenuItem() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    QString Hint() const { return FHint; }
    void SetHint(const QString& Value);
    // Why the item is disabled, in the words of what disabled it; empty for none.
    QString DisabledReason() const { return FDisabledReason; }
    void SetDisabledReason(const QString& Value);

    virtual void Click();
    TNotifyEvent OnClick;

    QAction* Action() const { return FAction; }

private:
    QAction* FAction = nullptr;
    QString FCaption;
    bool FEnabled = true;
    bool FVisible = true;
    QString FHint;
    QString FDisabledReason;

    void ApplyTips();
};
