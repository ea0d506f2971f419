// Creates an empty Firebird database (UTF-8 default character set, 16 KB pages) at the
// given path; the program copies it for every new fiscal year. 16 KB rather than 8 KB: an
// entry dated early in the year rewrites the running balances of most of its activity's
// rows, which lie on nearly every data page of the ledger, and with forced writes each
// page is one synchronous write at commit; half as many pages make that save about a
// third faster.
#include <ibase.h>

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillo-mktemplate FILE\n");
        return 2;
    }
    const std::string target = argv[1];
    const std::string temp = target + ".tmp";
    unlink(temp.c_str());
    std::string sql = "CREATE DATABASE '";
    for (char c : temp) {
        sql += c;
        if (c == '\'')
            sql += '\'';
    }
    sql += "' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8";
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.c_str(), 3, nullptr)) {
        isc_print_status(status);
        return 1;
    }
    isc_detach_database(status, &db);
    if (rename(temp.c_str(), target.c_str()) != 0) {
        std::perror("rename");
        return 1;
    }
    return 0;
}
