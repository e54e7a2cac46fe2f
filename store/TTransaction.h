#pragma once
// One transaction on one connection, for a user action that writes several statements.
//
//     TTransaction tx(m->Conn);   // BEGIN
//     ... statements on the same connection ...
//     tx.commit();                // COMMIT; without it the destructor rolls everything back
//
// Leaving the scope without commit() (an exception, an early return) rolls back, so the
// database keeps what it held before the action. A connection that is already inside a
// transaction refuses a second one with EDatabaseError: transactions are not nested, and the
// outer action owns the whole of its work. A null or closed connection is refused the same way.
// Only statements on this connection take part: every engine has its own connection, so the
// statements of one action must all run on the engine whose connection is given here.
class TSqlConnection;

class TTransaction {
public:
    explicit TTransaction(TSqlConnection *conn);
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

    // Makes the work permanent; EDatabaseError when the database refuses (the work is then
    // rolled back by the destructor). A second call does nothing.
    void commit();
    bool committed() const { return m_done; }

private:
    TSqlConnection *m_conn;
    bool m_done = false;
};
