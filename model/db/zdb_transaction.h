#pragma once
// Scope guard of a database transaction: begins on construction, commits when told, rolls back when
// destroyed uncommitted (also while an exception unwinds).

class Zdb;

class ZdbTransaction {
public:
    explicit ZdbTransaction(Zdb &db);
    ~ZdbTransaction();
    ZdbTransaction(const ZdbTransaction &) = delete;
    ZdbTransaction &operator=(const ZdbTransaction &) = delete;

    // A commit that throws leaves the guard uncommitted, so its destructor rolls back.
    void commit();

private:
    Zdb &db_;
    bool committed_ = false;
};
