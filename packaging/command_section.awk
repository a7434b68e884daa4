# One command's --help text as a roff subsection: the usage line, the summary and the closing
# prose as paragraphs, and each "  NAME  description" line as a tagged paragraph.

function roff(text) {
    gsub(/\\/, "\\e", text)
    gsub(/-/, "\\-", text)
    if (text ~ /^[.']/) text = "\\&" text
    return text
}

NR == 1 {
    sub(/^Usage: /, "")
    split($0, words, " ")
    printf ".SS \"%s\"\n", words[2]
    printf ".B %s\n", roff($0)
    paragraph = 0
    next
}
/^$/ { paragraph = 0; next }
/^  [^ ]/ {
    gap = index(substr($0, 3), "  ")
    if (gap > 0) {
        printf ".TP\n.B %s\n", roff(substr($0, 3, gap - 1))
        description = substr($0, gap + 2)
        sub(/^ +/, "", description)
        print roff(description)
        paragraph = 0
        next
    }
}
{
    if (!paragraph) print ".PP"
    paragraph = 1
    line = $0
    sub(/^ +/, "", line)
    print roff(line)
}
