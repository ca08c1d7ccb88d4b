; YAKKA.CTL of the demo system.
;
; Page hours per weekday (start end); without a line for today the
; page times of CONFIG.RA hold (here all day).
SAT 00:00 24:00
;
SONGPATH SONGS
SONG SCALE.SNG
SONG BEEPS.SNG
;
YELLPROMPT Bleep! 
REASON
AUTOPROMPT
MSGBOARD 1
;
FKEY 1 @DEMO
;
BAR 15,1
SYSOPTEXT 14,0
USERTEXT 11,0
SYSTEM 12,0
