#include "model/db/zdb_transaction.h"

#include "model/db/zdb.h"

ZdbTransaction::ZdbTransaction(Zdb &db) : db_(db)
{
    db_.transaction_begin();
}

ZdbTransaction::~ZdbTransaction()
{
    if (committed_) {
        return;
    }
    try {
        db_.transaction_rollback();
    } catch (const std::exception &) {
        // A destructor must not throw; the connection has ended the transaction either way.
    }
}

void ZdbTransaction::commit()
{
    db_.transaction_commit();
    committed_ = true;
}

ZdbPart::ZdbPart(Zdb &db) : db_(db)
{
    db_.part_begin();
}

ZdbPart::~ZdbPart()
{
    if (committed_) {
        return;
    }
    try {
        db_.part_rollback();
    } catch (const std::exception &) {
        // A destructor must not throw; the transaction can then only be rolled back.
    }
}

void ZdbPart::commit()
{
    db_.part_commit();
    committed_ = true;
}
