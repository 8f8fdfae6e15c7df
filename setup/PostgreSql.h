// Closing the PostgreSQL server that a prerequisite installed to connections from the network:
// rules in its client authentication file pg_hba.conf that reject every IPv4 host outside the
// loopback network, and every IPv6 host but ::1.
#pragma once

#include <string>

// The registry value naming the server's data folder, and the folder when it cannot be read.
constexpr char16_t kPostgreSqlDataValue[] =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\PostgreSQL\\Services\\postgresql-12\\Data Directory";
constexpr char16_t kPostgreSqlDefaultData[] = u"C:\\Program Files\\PostgreSQL\\12\\data";

// True when the file has at least one column header line and the rules were put after each.
bool CustomizePostgreSQL(const std::u16string& productName);

// The file's text with the rules after each header line: blocks that an earlier run (of this or
// an older form: the IPv4-only one, or the single rule 0.0.0.0/0 that also shut out 127.0.0.1)
// put there are taken out first, so a file holds one block per header however often setup runs.
// The comment names the date ("dd.mm.yyyy") and the product (8-bit text). Every line ends as the
// file's first line does (CR LF when it has only one). `headers` counts the header lines found.
std::string RewritePgHba(const std::string& text, const std::string& date, const std::string& product, int& headers);
// The product name as the comment may hold it: control characters become blanks.
std::string CommentSafe(std::string text);
