// The write of the channel properties: the columns the user changed, in one statement.

#include "model/db/zdb.h"

#include "foundation/url_utils.h"
#include "model/db/zdb_internal.h"
#include "platform/secret_store.h"

#include <optional>
#include <string>

void Zdb::update_properties(channel_id_t cid, const ZdbChannelEdit &edit)
{
    if (edit.empty())
        return;
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::update_properties");
    // Column names are fixed texts of this function; only the values are bound, in the order of the
    // assignments.
    std::string assignments;
    const auto assign = [&assignments](const char *column) {
        if (!assignments.empty())
            assignments += ", ";
        assignments += column;
        assignments += " = ?";
    };
    if (edit.name)
        assign("name");
    if (edit.name_prot)
        assign("name_prot");
    // An address typed with a user name and password is stored without them; they go to the login and
    // (protected) password columns.
    std::string url = edit.url.value_or(std::string());
    std::optional<UrlCredentials> credentials;
    if (edit.url)
        credentials = takeUrlCredentials(url);
    const std::string password =
        credentials ? zandrel::platform::protectSecret(credentials->password) : std::string();
    if (edit.url)
        assign("url");
    if (credentials) {
        assign("login");
        assign("password");
    }
    if (edit.ignore_interval)
        assign("ignore_interval");
    if (edit.keep)
        assign("keep");
    if (edit.data)
        assign("data");

    SQLiteStmt stmt(handle_, "UPDATE channels SET " + assignments + " WHERE cid = ?");
    int p = 1;
    if (edit.name)
        stmt.bind(p++, *edit.name);
    if (edit.name_prot)
        stmt.bind_bool(p++, *edit.name_prot);
    if (edit.url)
        stmt.bind(p++, url);
    if (credentials) {
        stmt.bind(p++, credentials->user);
        stmt.bind(p++, password);
    }
    if (edit.ignore_interval)
        stmt.bind_bool(p++, *edit.ignore_interval);
    if (edit.keep)
        stmt.bind(p++, *edit.keep);
    if (edit.data)
        stmt.bind(p++, *edit.data);
    stmt.bind(p, cid);
    ZDB_EXPECT_DONE(stmt, "Zdb::update_properties()", "Zdb::update_properties");
}
