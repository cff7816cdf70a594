// The text of the INI template, byte for byte as it is written.
#include "config/ini_template.h"

#include "config/version.h"

namespace mv {

namespace {
// clang-format off
constexpr char Template[] = "; mirovel.wlx64 " MV_VERSION_TEXT R"mvini( - all options with their defaults (remove the
; leading ';' to change one). Colors are decimal COLORREF values
; (blue*65536 + green*256 + red). This file lives beside the plugin
; and wins over the same keys in Total Commander's default ini.
[mirovel]

; ---- files & parsing ----
; max-file-size=                 ; bytes; empty=1 GiB capped at 1/4 of
;                                ; RAM, 0=no limit. A load peaks at
;                                ; roughly 4x the file size in memory;
;                                ; 2 GB is the hard ceiling.
; default-column-delimiter=      ; empty=auto, else any single
;                                ; character, or the word TAB. Auto
;                                ; obeys a leading Excel `sep=;` line
;                                ; and otherwise scores the first rows.
; quote-char="                   ; CSV field quote; some exports use '
; ansi-codepage=                 ; what "ANSI" means when a file has
;                                ; no BOM and is not valid UTF-8.
;                                ; Empty = this machine's code page,
;                                ; e.g. 1250 to read Central European
;                                ; files on a Western system. An XML
;                                ; <?xml encoding="..."?> still wins.
; skip-comments=0                ; 0 parse, 1 no parse, 2 hide, 3 auto
; trim-values=1
; header-row=1
; parse-mode=0                   ; JSON: 1 recovers balanced chunks
;                                ; from malformed text. Comments and
;                                ; trailing commas parse either way.
; missing-attribute-value=N/A
; skip-attributes-scan=0
; detect-string=                 ; overrides ListGetDetectString

; ---- view ----
; font=Segoe UI
; font-size=16
; font-weight=0                  ; 1..9 -> 100..900
; source-font=Consolas
; source-tab-width=4
; source-view-limit=16000000    ; chars shown in the Source tab
; filter-row=1
; value-pane=1                   ; wrapped read-only view of the
;                                ; current value under the grid
;                                ; (Ctrl+D). Report-mode rows are all
;                                ; one height, so a long value can
;                                ; never wrap inside its own cell.
; filter-align=0                 ; -1 left, 0 center, 1 right
; filter-hint=Filter              ; greyed italic placeholder shown in
;                                 ; empty filter boxes. Empty = none.
; filter-case-sensitive=0
; show-line-numbers=0
; decimal-align=1
; disable-grid-lines=0
; max-column-width=300
; max-column-samples=1000
; tree-outline=1                 ; XML/JSON as one Name/Value outline;
;                                ; 0 = tree pane + child table
; tree-width=250                 ; side pane width when tree-outline=0
; outline-expand-max=120         ; how far XML/JSON open on load: the
;                                ; outline gains one level at a time
;                                ; while it fits this many rows.
;                                ; 0 = expand every node.
; default-tab=data               ; "source" opens on the Source tab
; start-mode=default             ; "edit" starts in edit mode

; ---- keys & clipboard ----
; column-delimiter=\t            ; Copy row(s) separator
; copy-column=0
; disable-num-keys=0
; disable-np-keys=0
; exit-by-q=0

; ---- theme ----
; theme=Light                    ; Light, Paper, Dark, Midnight,
;                                ; Solarized Dark (context menu >
;                                ; Theme). Sets every color below
;                                ; plus the syntax palette; any key
;                                ; you uncomment still wins.
; dark-theme=0                   ; picks the default theme and the
;                                ; dark scrollbars

; ---- theme overrides (light) ----
; accent-color=13924352
; text-color=0
; back-color=16777215
; back-color2=15790320
; filter-text-color=0
; filter-back-color=15790320
; header-text-color=0
; header-back-color=13421772
; current-cell-back-color=10903622
; selection-text-color=16777215
; selection-back-color=6956042
; line-number-text-color=8421504
; line-number-back-color=15132390

; ---- theme overrides (dark themes) ----
; accent-color-dark=16761420
; text-color-dark=14474460
; back-color-dark=2105376
; back-color2-dark=3421236
; filter-text-color-dark=16777215
; filter-back-color-dark=3947580
; header-text-color-dark=16777215
; header-back-color-dark=3947580
; current-cell-back-color-dark=4079136
; selection-text-color-dark=14474460
; selection-back-color-dark=6710856
; line-number-text-color-dark=10395294
; line-number-back-color-dark=3158064

; ---- source view syntax colors (light / append -dark for dark) ----
; source-color-tag=128
; source-color-attr=10834180
; source-color-string=1381795
; source-color-number=5801481
; source-color-keyword=16711680
; source-color-comment=32768
; source-color-punct=6579300
; source-color-tag-dark=14064726
; source-color-attr-dark=16702620
; source-color-string-dark=7901646
; source-color-number-dark=11062965
; source-color-keyword-dark=14064726
; source-color-comment-dark=5609834
; source-color-punct-dark=9868950
)mvini";
// clang-format on
} // namespace

// Hands out the INI template as one block of constant text, built at compile time from the version
// macro and a raw literal. The raw form keeps quotes and backslashes as typed, so the column
// delimiter shows a backslash and a t, not a tab. Each option line starts with a semicolon, which
// the settings parser skips, so a freshly written file adds a section but no values. Once the
// semicolon is removed, the parser trims the line and cuts a note that follows a blank: the
// font-weight line yields "0", and the max-file-size line yields an empty value.
std::string_view iniTemplate() {
    // An array made from a literal also holds a closing NUL, which sizeof counts: "abc" has size 4
    // and text length 3. Without the subtraction the NUL would be written to the INI file as an
    // extra byte after the last line. The length is known at compile time and follows the version
    // text, so nothing needs adjusting when that changes. The view points at static storage and
    // stays valid for the whole run, so callers need no copy. The defaults in the text are not
    // linked to the constants in setting_keys.h: a changed default has to be entered in both
    // places.
    return std::string_view(Template, sizeof Template - 1);
}

} // namespace mv
