#pragma once
// Handler: one event handler of a dataset, bound to a receiver object.
//
// A window hangs its rules on its datasets' events; the datasets often live on after
// the window (a shared connection's dataset, a child destroyed after its parent's
// members). The handler therefore names its receiver, as Qt's connect with a context
// object does, and is dropped once the receiver is destroyed: it is never called
// after that, and no destructor has to clear handlers by name.
//
//   Query1->beforePost.connect(this, [this](db::DataSet &ds) { ... });
//   Query1->beforePost.connect(this, &TfrSomething::Query1BeforePost);
//
// A widget deletes its children before its QObject part is gone, so a receiver
// counts as destroyed as soon as its own class's destructor has finished: its
// dynamic type (metaObject()) is then a base class's and no longer the one it was
// connected as.
//
// One handler per event: connect replaces the one before. A handler cannot be
// assigned, copied or moved, so none is set without a receiver.
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace pellor::db {

template <typename... Args>
class Handler {
public:
    Handler() = default;
    Handler(const Handler &) = delete;
    Handler &operator=(const Handler &) = delete;
    Handler(Handler &&) = delete;
    Handler &operator=(Handler &&) = delete;

    // fn runs while receiver lives. receiver must not be null.
    template <typename F,
              typename = std::enable_if_t<std::is_invocable_v<F &, Args...>>>
    void connect(const QObject *receiver, F &&fn)
    {
        if (!receiver)
            throw std::invalid_argument("a dataset handler needs a receiver");
        m_fn = std::make_shared<const std::function<void(Args...)>>(std::forward<F>(fn));
        m_receiver = receiver;
        m_type = receiver->metaObject();
    }

    // A member function of the receiver.
    template <typename R, typename... Params>
    void connect(R *receiver, void (R::*method)(Params...))
    {
        static_assert(std::is_base_of_v<QObject, R>, "the receiver is a QObject");
        static_assert(std::is_invocable_v<void (R::*)(Params...), R *, Args...>,
                      "the member function takes the event's arguments");
        connect(receiver, [receiver, method](Args... args) { (receiver->*method)(args...); });
    }

    void disconnect()
    {
        m_fn.reset();
        m_receiver.clear();
        m_type = nullptr;
    }

    // False when none is connected or its receiver is gone.
    explicit operator bool() const { return m_fn && receiverAlive(); }

    void operator()(Args... args) const
    {
        if (!receiverAlive())
            return;
        // Held while it runs: the handler may connect another one, or disconnect.
        const auto fn = m_fn;
        if (fn)
            (*fn)(args...);
    }

private:
    bool receiverAlive() const
    {
        const QObject *r = m_receiver.data();
        return r && r->metaObject()->inherits(m_type);
    }

    std::shared_ptr<const std::function<void(Args...)>> m_fn;
    QPointer<const QObject> m_receiver;
    const QMetaObject *m_type = nullptr;   // the receiver's class when connected
};

} // namespace pellor::db
