# One command's --help text as a roff subsection: the usage line, the summary and the closing
# prose as paragraphs, each "  NAME  description" line as a tagged paragraph (lines indented
# deeper right after it continue its description), and the lines of an "Examples:" block as
# they are, one per line.

function roff(text) {
    gsub(/\\/, "\\e", text)
    gsub(/-/, "\\-", text)
    if (text ~ /^[.']/) text = "\\&" text
    return text
}

function stripped(text) {
    sub(/^ +/, "", text)
    return text
}

function end_examples() {
    if (examples) print ".fi\n.RE"
    examples = 0
}

NR == 1 {
    sub(/^Usage: /, "")
    split($0, words, " ")
    printf ".SS \"%s\"\n", words[2]
    printf ".B %s\n", roff($0)
    paragraph = 0
    next
}
/^Examples:$/ {
    print ".PP\nExamples:\n.RS\n.nf"
    examples = 1
    option = 0
    next
}
examples && /^  / { print roff(stripped($0)); next }
{ end_examples() }
/^$/ { paragraph = 0; option = 0; next }
option && /^   +[^ ]/ { print roff(stripped($0)); next }
/^  [^ ]/ {
    gap = index(substr($0, 3), "  ")
    if (gap > 0) {
        printf ".TP\n.B %s\n", roff(substr($0, 3, gap - 1))
        print roff(stripped(substr($0, gap + 2)))
        paragraph = 0
        option = 1
        next
    }
}
{
    if (!paragraph) print ".PP"
    paragraph = 1
    option = 0
    print roff(stripped($0))
}
END { end_examples() }
