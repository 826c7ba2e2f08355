; A small Spectrum program: screen handling, text output, keyboard,
; sprites, arithmetic and tables. Used to compare two assemblers.

SCREEN:     equ 4000h
ATTRS:      equ 5800h
SCRSIZE:    equ 6144
ATTRSIZE:   equ 768
BORDER:     equ 0FEh
KEYPORT:    equ 0FEh
ROWS:       equ 24
COLS:       equ 32
CHARSET:    equ 3C00h
FRAMES:     equ 5C78h
STACKTOP:   equ 0FF00h
INK:        equ 7
PAPER:      equ 1
ATTRVAL:    equ (PAPER*8)+INK

            org 8000h

start:      di
            ld sp,STACKTOP
            call setup_im2
            call cls
            ld a,PAPER
            out (BORDER),a
            ld hl,title_msg
            ld de,4+(2*256)
            call print_at
            ld hl,score_msg
            ld de,4+(4*256)
            call print_at
            ei
main_loop:  halt
            call read_keys
            call move_player
            call draw_player
            call update_score
            ld a,(game_over)
            or a
            jr z,main_loop
            jp finish

; ---- interrupts -------------------------------------------------------

setup_im2:  ld hl,0FE00h
            ld de,0FE01h
            ld bc,256
            ld (hl),0FDh
            ldir
            ld a,0C3h
            ld (0FDFDh),a
            ld hl,isr
            ld (0FDFEh),hl
            ld a,0FEh
            ld i,a
            im 2
            ret

isr:        push af
            push hl
            ld hl,(tick)
            inc hl
            ld (tick),hl
            ld a,(flash)
            xor 1
            ld (flash),a
            pop hl
            pop af
            ei
            reti

; ---- screen -----------------------------------------------------------

cls:        ld hl,SCREEN
            ld de,SCREEN+1
            ld bc,SCRSIZE-1
            ld (hl),0
            ldir
            ld hl,ATTRS
            ld de,ATTRS+1
            ld bc,ATTRSIZE-1
            ld (hl),ATTRVAL
            ldir
            ret

; In: D = row, E = column. Out: HL = screen address of the cell.
cell_addr:  ld a,d
            and 18h
            or 40h
            ld h,a
            ld a,d
            and 7
            rrca
            rrca
            rrca
            or e
            ld l,a
            ret
