#pragma once
// Events: procedures bound to a receiver. Code assigns any callable; the stored form
// description binds one by the name of a method of the form (an invokable method
// whose parameters match the event's), and remembers that name so writing the form
// stores it again.

#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <stdexcept>
#include <tuple>
#include <type_traits>

class TEventBase {
public:
    virtual ~TEventBase() = default;
    // Binds the event to Method of Receiver. Fails (std::runtime_error) when the
    // method's parameters do not match the event's.
    virtual void BindMethod(QObject* Receiver, const QMetaMethod& Method) = 0;
    virtual void Clear() = 0;
    virtual bool Assigned() const = 0;
    virtual int ParameterCount() const = 0;
    // The form method this event was bound to by name; empty when bound in code.
    QString MethodName() const { return FMethodName; }

protected:
    QString FMethodName;
};

template <typename... Args> class TEvent final : public TEventBase {
public:
    using Function = std::function<void(Args...)>;

    TEvent() = default;
    TEvent& operator=(Function F) {
        FFunction = std::move(F);
        FMethodName.clear();
        return *this;
    }
    explicit operator bool() const { return bool(FFunction); }
    void operator()(Args... A) const {
        if (FFunction) FFunction(std::forward<Args>(A)...);
    }
    const Function& function() const { return FFunction; }

    void BindMethod(QObject* Receiver, const QMetaMethod& Method) override {
        if (Method.parameterCount() != int(sizeof...(Args)))
            throw std::runtime_error(
                QStringLiteral("Method %1 takes %2 parameters; the event passes %3")
                    .arg(QString::fromLatin1(Method.name()))
                    .arg(Method.parameterCount())
                    .arg(sizeof...(Args))
                    .toStdString());
        QPointer<QObject> target(Receiver);
        QMetaMethod m = Method;
        FFunction = [target, m](Args... A) {
            if (!target) return;
            invokeWith(target.data(), m, std::forward<Args>(A)...);
        };
        FMethodName = QString::fromLatin1(Method.name());
    }
    void Clear() override {
        FFunction = nullptr;
        FMethodName.clear();
    }
    bool Assigned() const override { return bool(FFunction); }
    int ParameterCount() const override { return int(sizeof...(Args)); }

private:
    template <typename T> static QGenericArgument arg(T& v) {
        using Plain = std::remove_cvref_t<T>;
        return QGenericArgument(QMetaType::fromType<Plain>().name(), static_cast<const void*>(&v));
    }
    static void invokeWith(QObject* target, const QMetaMethod& m, Args... A) {
        auto values = std::tuple<std::remove_cvref_t<Args>*...>(&A...);
        std::apply(
            [&](auto*... p) {
                if (!m.invoke(target, Qt::DirectConnection, arg(*p)...))
                    throw std::runtime_error(
                        QStringLiteral("Cannot call %1").arg(QString::fromLatin1(m.name())).toStdString());
            },
            values);
    }

    Function FFunction;
};

using TNotifyEvent = TEvent<QObject*>;
