#pragma once
// TBound<Interface>: a pointer to an object that is both a QObject and an `Interface`, which
// becomes null as soon as the object is freed (a QPointer underneath).
#include <QObject>
#include <QPointer>
#include <cstddef>
#include <type_traits>

// Assigned from the object itself: `engine->Grid = grdShouZhi;`.
template <class Interface>
class TBound {
public:
    TBound() = default;
    TBound(std::nullptr_t) {}
    template <class T, std::enable_if_t<std::is_base_of_v<QObject, T> && std::is_base_of_v<Interface, T>, int> = 0>
    TBound(T *object) : m_object(object),
                        m_interface(object)
    {}

    Interface *get() const { return m_object ? m_interface : nullptr; }
    Interface *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // The object as a QObject (nullptr once freed), e.g. for qobject_cast to the window's class.
    QObject *object() const { return m_object.data(); }

private:
    QPointer<QObject> m_object;
    Interface *m_interface = nullptr;
};
