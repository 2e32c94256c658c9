# The conversion a user would write instead of running FERROX: GLXFER.DAT into GLXFER.IIF,
# given the chart of accounts, with standard tools only.
#
#   LC_ALL=C gawk -f glxfer.awk CHART.IIF GLXFER.DAT > GLXFER.IIF
#
# It follows the same rules as the import for a transfer the import accepts: the account
# section's NAME and ACCNUM columns (the second and third fields when the header does not name
# them), numbers cut to 25 characters and compared without their leading zeros, blanks trimmed,
# a zero debit giving way to the negated credit, tabs and line ends in values written as blanks,
# a transaction whose TRNS line has no amount left out with its lines, and an ENDTRNS line behind
# each transaction written. It exits with status 1 on an account that the chart lacks or gives
# to two accounts; it checks no amounts.

BEGIN {
    FS = "\t"
    ORS = "\r\n"
    OFS = "\t"
    insection = 0
    namecol = 2
    numcol = 3
    type["C"] = "CREDIT MEMO"; type["I"] = "INVOICE"; type["P"] = "PAYMENT"
    row["1"] = "TRNS"; row["2"] = "SPL"
}

function trim(s) {
    sub(/^ +/, "", s)
    sub(/ +$/, "", s)
    return s
}

function clean(s) {
    gsub(/[\t\r\n]/, " ", s)
    return s
}

# The chart: only its first account section.
FNR == NR {
    sub(/\r$/, "")
    if (done) {
        next
    }
    if (!insection) {
        if (substr($0, 1, 6) == "!ACCNT") {
            insection = 1
            for (i = NF; i >= 1; i--) {
                if ($i == "NAME") namecol = i
                if ($i == "ACCNUM") numcol = i
            }
        }
        next
    }
    if (substr($0, 1, 1) == "!") {
        done = 1
        next
    }
    if ($0 == "") {
        next
    }
    tab = index($0, "\t")
    if (tab == 0 || tab > 64) {
        done = 1
        next
    }
    number = substr($numcol, 1, 25)
    sub(/^0+/, "", number)
    if (!(number in account)) {
        account[number] = $namecol
    } else if (account[number] != $namecol) {
        shared[number] = 1
    }
    next
}

# The transfer file: the header, then one record per line.
FNR == 1 {
    print "!TRNS", "TRNSID", "TRNSTYPE", "DATE", "ACCNT", "NAME", "AMOUNT", "DOCNUM", "MEMO"
    print "!SPL", "SPLID", "TRNSTYPE", "DATE", "ACCNT", "NAME", "AMOUNT", "DOCNUM", "MEMO"
    print "!ENDTRNS"
    next
}

{
    sub(/\r$/, "")
    if ($0 == "") {
        next
    }
    id = FNR - 2
    kind = substr($0, 117, 1)
    letter = substr($0, 78, 1)
    number = substr($0, 9, 15)
    sub(/^0+/, "", number)
    sub(/ .*/, "", number)
    if (!(number in account) || (number in shared)) {
        print "Invalid account number found in record " (id + 1) > "/dev/stderr"
        failed = 1
        exit 1
    }
    name = trim(substr($0, 99, 15))
    if (name == "") {
        name = "Kronwell"
    }
    debit = trim(substr($0, 54, 12))
    credit = trim(substr($0, 66, 12))
    if (letter == "C") {
        doc = "CREDIT"
    } else if (letter == "I") {
        doc = trim(substr($0, 79, 10))
    } else if (letter == "P") {
        doc = trim(substr($0, 89, 10))
    } else {
        doc = "TOTAL"
    }
    if (kind == "1" || id == 0) {
        if (written) {
            print "ENDTRNS"
        }
        written = debit + 0 != 0 || credit != ""
    }
    if (!written) {
        next
    }
    if (debit + 0 != 0) {
        amount = debit
    } else if (credit != "") {
        if (substr(credit, 1, 1) == "-") {
            amount = substr(credit, 2)
        } else {
            sub(/^\+/, "", credit)
            amount = "-" credit
        }
    } else {
        next
    }
    print row[kind], id, (letter in type ? type[letter] : "GENERAL JOURNAL"), \
        clean(substr($0, 1, 8)), clean(account[number]), clean(name), clean(amount), clean(doc), \
        clean(trim(substr($0, 24, 30)))
}

END {
    if (!failed && written) {
        print "ENDTRNS"
    }
}
