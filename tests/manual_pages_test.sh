#!/bin/bash
# The manual pages in man/, in English and in Russian: each program's and selfsim(7), what
# the three share. groff and man read them without a warning, also in a Russian locale
# and, the English ones, in the C locale, where their Russian texts read in ASCII,
# every Russian text they quote is one that the programs write, they have the sections a
# reader looks for (the Russian ones the same as the English), their footer names the
# version, read from the source tree as installed, and their examples run as written.
#   manual_pages_test.sh SOURCE_DIR BIN_DIR VERSION
set -euo pipefail
src=$1 bin=$2 version=$3 pages=$1/man
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LC_ALL=C.UTF-8 MANWIDTH=80
unset DISPLAY WAYLAND_DISPLAY SELFSIM_OUTPUT SELFSIM_SIZE SELFSIM_DRIVER
failed=0
fail() { printf '%s\n' "$*" >&2; failed=1; }

# A Russian locale of our own, built from the locales package's sources: a bare system
# has only C.UTF-8.
mkdir "$scratch/locale"
localedef -i ru_RU -f UTF-8 "$scratch/locale/ru_RU.UTF-8" >"$scratch/err" 2>&1 ||
    { cat "$scratch/err" >&2; exit 1; }
russian=(env -u LC_ALL LOCPATH="$scratch/locale" LANG=ru_RU.UTF-8)
[ "$("${russian[@]}" locale charmap 2>&1)" = UTF-8 ] || { echo "no ru_RU.UTF-8 locale" >&2; exit 1; }

# Answers that draw out every complaint: a word that is no number, a number out of range,
# a real too large, a figure of too many lines, a coefficient that leaves no size; then
# input that ends before the answers; then the start fails, with no screen and no file.
declare -A complaining=(
    [gencurve]=$'x\n4\n40\n3\n4\n0.45 0 0.5 q\n0.5 0.45\n0.55 0\n1e50\n1.0\n'
    [sqcurve]=$'0\n17\n3\nx\n1e50\n1\n0.4\n'
    [triangle]=$'x\n19\n7\n'
)
# A text of each English page as it reads in the C locale.
declare -A transliterated=(
    [gencurve]="Skol'ko opornykh tochek mezhdu (0, 0) i (1, 0)?"
    [sqcurve]="Vvedite glubinu rekursii (naprimer, 5):"
    [triangle]="Vvedite glubinu rekursii (naprimer, 7):"
    [selfsim]="Vvod zakonchilsya ran'she, chem byli dany vse otvety."
)
declare -A russian_heading=(
    [NAME]=ИМЯ [SYNOPSIS]=ОБЗОР [DESCRIPTION]=ОПИСАНИЕ [QUESTIONS]=ВОПРОСЫ
    [LIMITS]=ОГРАНИЧЕНИЯ [ANSWERS]=ОТВЕТЫ [ENVIRONMENT]=ОКРУЖЕНИЕ [SCREENS]=ЭКРАНЫ
    [KEYS]=КЛАВИШИ ["EXIT STATUS"]="СОСТОЯНИЕ ВЫХОДА" [FILES]=ФАЙЛЫ [LOCALE]=ЛОКАЛЬ
    [EXAMPLES]=ПРИМЕРЫ ["SEE ALSO"]="СМОТРИТЕ ТАКЖЕ"
)
# The sections each English page must have: a program's page its own dialogue, selfsim(7)
# what the three share.
declare -A sections=(
    [1]="NAME|SYNOPSIS|DESCRIPTION|QUESTIONS|LIMITS|EXAMPLES|SEE ALSO"
    [7]="NAME|DESCRIPTION|ANSWERS|ENVIRONMENT|SCREENS|KEYS|EXIT STATUS|FILES|LOCALE|EXAMPLES|SEE ALSO"
)
headings() { sed -n 's/^\.SH //p' "$1" | tr -d '"'; }
# The Russian texts in quotes of .B and its kin, with the escapes that keep them exact undone.
quotes() {
    grep -E '^\.(B|BR|RB|I|IR|RI) ' "$1" | grep -o '"[^"]*"' | tr -d '"' |
        sed -e 's/\\-/-/g' -e 's/\\&//g' | grep -P '\p{Cyrillic}'
}

declare -A said
for program in gencurve sqcurve triangle; do
    said[$program]=$(printf '%s' "${complaining[$program]}" |
                         SELFSIM_DRIVER=none SELFSIM_OUTPUT="$scratch/said.svg" "$bin/$program" 2>&1
                     SELFSIM_DRIVER=none SELFSIM_OUTPUT="$scratch/said.svg" "$bin/$program" </dev/null 2>&1
                     "$bin/$program" </dev/null 2>&1) || true
done
said[selfsim]=${said[gencurve]}${said[sqcurve]}${said[triangle]}

for name in gencurve.1 sqcurve.1 triangle.1 selfsim.7; do
    program=${name%.*} section=${name##*.}
    english=$pages/$name
    for page in "$english" "$pages/ru/$name"; do
        warnings=$(groff -ww -k -Tutf8 -man -z "$page" 2>&1)
        [ -z "$warnings" ] || fail "$page: groff: $warnings"
        if [ "$page" = "$english" ]; then
            rendered=$(man --warnings -l "$page" 2>"$scratch/err")
        else
            rendered=$("${russian[@]}" man --warnings -l "$page" 2>"$scratch/err")
        fi
        [ -s "$scratch/err" ] && fail "$page: man: $(cat "$scratch/err")"
        [[ $(tail -n 1 <<<"$rendered") == *"selfsim $version"* ]] ||
            fail "$page: the footer names no version $version: $(tail -n 1 <<<"$rendered")"

        quoted_texts=$(quotes "$page") || fail "$page quotes no Russian text"
        while IFS= read -r quoted; do
            grep -qF -- "$quoted" <<<"${said[$program]}" || fail "$page quotes \"$quoted\", which $program does not write"
        done <<<"$quoted_texts"

        cp "$src/docs/examples/${program/selfsim/triangle}.txt" "$scratch/answers.txt"
        examples=$(sed -n '/^\.EX$/,/^\.EE$/{/^\.E[XE]$/d;p}' "$page")
        [ -n "$examples" ] || fail "$page shows no examples"
        while IFS= read -r example; do
            command=$(sed -e 's/\\e/\\/g' -e 's/\\-/-/g' <<<"$example")
            output=$(grep -o 'SELFSIM_OUTPUT=[^ ]*' <<<"$command" | cut -d= -f2)
            [ -z "$output" ] || rm -f "$scratch/$output"
            if ! (cd "$scratch" && PATH=$bin:$PATH bash -c "$command" </dev/null >/dev/null 2>"$scratch/err"); then
                fail "$page: the example fails: $command: $(cat "$scratch/err")"
            elif [ -n "$output" ] && [ ! -s "$scratch/$output" ]; then
                fail "$page: the example writes no $output: $command"
            fi
        done <<<"$examples"

        if [ "$page" = "$english" ]; then
            # In the C locale the Russian texts read in ASCII transliteration, with no warning.
            ascii=$(env -u LC_ALL LANG=C man --warnings -l "$page" 2>"$scratch/err")
            [ -s "$scratch/err" ] && fail "$page: man in the C locale: $(cat "$scratch/err")"
            ! LC_ALL=C grep -n '[^[:print:][:space:]]' <<<"$ascii" >"$scratch/err" ||
                fail "$page: man in the C locale writes more than ASCII: $(cat "$scratch/err")"
            tr -s '[:space:]' ' ' <<<"$ascii" | grep -qF "${transliterated[$program]}" ||
                fail "$page: man in the C locale has no \"${transliterated[$program]}\""
            IFS='|' read -ra wanted <<<"${sections[$section]}"
            [ "$(headings "$page")" = "$(printf '%s\n' "${wanted[@]}")" ] ||
                fail "$page: sections $(headings "$page" | xargs); wanted: ${wanted[*]}"
            for heading in "${wanted[@]}"; do
                grep -qx "$heading" <<<"$rendered" || fail "$page: man renders no $heading section"
            done
            continue
        fi
        # The Russian page: the English one's sections in the same order, and all the
        # dialogue that the English one quotes.
        translated=
        while IFS= read -r section; do
            translated+=${russian_heading[$section]:-"(no translation of $section)"}$'\n'
        done < <(headings "$english")
        [ "$(headings "$page")" = "${translated%$'\n'}" ] ||
            fail "$page: sections $(headings "$page" | xargs); the English ones translated: $(xargs <<<"$translated")"
        while IFS= read -r section; do
            grep -qx "$section" <<<"$rendered" || fail "$page: man renders no $section section"
        done < <(headings "$page")
        while IFS= read -r quoted; do
            grep -qxF -- "$quoted" <<<"$quoted_texts" || fail "$page does not quote \"$quoted\", as $english does"
        done < <(quotes "$english")
    done
done
exit $failed
