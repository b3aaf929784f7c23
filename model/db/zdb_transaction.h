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

// Scope guard of a part of the open transaction (Zdb::part_begin): begins on construction, keeps the part's
// changes when told, undoes only them when destroyed uncommitted.
class ZdbPart {
public:
    explicit ZdbPart(Zdb &db);
    ~ZdbPart();
    ZdbPart(const ZdbPart &) = delete;
    ZdbPart &operator=(const ZdbPart &) = delete;

    void commit();

private:
    Zdb &db_;
    bool committed_ = false;
};
