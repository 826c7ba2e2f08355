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

; In: D = row, E = column. Out: HL = attribute address.
attr_addr:  ld a,d
            ld l,a
            ld h,0
            add hl,hl
            add hl,hl
            add hl,hl
            add hl,hl
            add hl,hl
            ld a,e
            add a,l
            ld l,a
            ld a,h
            adc a,58h
            ld h,a
            ret

; In: HL = zero-terminated text, D = row, E = column.
print_at:   ld a,(hl)
            or a
            ret z
            push hl
            push de
            call print_char
            pop de
            pop hl
            inc hl
            inc e
            ld a,e
            cp COLS
            jr c,print_at
            ld e,0
            inc d
            jr print_at

print_char: push de
            ld l,a
            ld h,0
            add hl,hl
            add hl,hl
            add hl,hl
            ld bc,CHARSET
            add hl,bc
            ex de,hl
            pop bc
            push de
            ld d,b
            ld e,c
            call cell_addr
            pop de
            ld b,8
pc_draw:    ld a,(de)
            ld (hl),a
            inc de
            inc h
            djnz pc_draw
            ret

; ---- keyboard ---------------------------------------------------------

read_keys:  xor a
            ld (keys),a
            ld bc,0FBFEh
            in a,(c)
            bit 0,a
            jr nz,no_up
            ld hl,keys
            set 0,(hl)
no_up:      ld bc,0FDFEh
            in a,(c)
            bit 0,a
            jr nz,no_down
            ld hl,keys
            set 1,(hl)
no_down:    ld a,0DFh
            in a,(KEYPORT)
            rra
            jr c,no_right
            ld hl,keys
            set 2,(hl)
no_right:   rra
            jr c,no_left
            ld hl,keys
            set 3,(hl)
no_left:    ret

; ---- player -----------------------------------------------------------

move_player:
            ld ix,player
            ld a,(keys)
            bit 0,a
            jr z,mp_1
            dec (ix+1)
mp_1:       bit 1,a
            jr z,mp_2
            inc (ix+1)
mp_2:       bit 2,a
            jr z,mp_3
            inc (ix+0)
mp_3:       bit 3,a
            jr z,mp_4
            dec (ix+0)
mp_4:       ld a,(ix+0)
            and 1Fh
            ld (ix+0),a
            ld a,(ix+1)
            cp ROWS
            jr c,mp_5
            ld (ix+1),0
mp_5:       ret

draw_player:
            ld iy,player
            ld e,(iy+0)
            ld d,(iy+1)
            call attr_addr
            ld a,(iy+2)
            ld (hl),a
            res 7,(iy+2)
            set 6,(iy+2)
            ld a,(iy-1)
            ret

; ---- score ------------------------------------------------------------

update_score:
            ld hl,(score)
            ld de,10
            add hl,de
            ld (score),hl
            ld de,score_text
            call to_decimal
            ld hl,score_text
            ld de,11+(4*256)
            jp print_at

; HL = value, DE = buffer for five digits and a zero.
to_decimal: ld bc,-10000
            call digit
            ld bc,-1000
            call digit
            ld bc,-100
            call digit
            ld c,-10
            call digit
            ld c,b
            call digit
            xor a
            ld (de),a
            ret
digit:      ld a,'0'-1
digit_1:    inc a
            add hl,bc
            jr c,digit_1
            sbc hl,bc
            ld (de),a
            inc de
            ret

; ---- arithmetic -------------------------------------------------------

; HL = H * E
mul8:       ld d,0
            ld l,d
            ld b,8
mul8_1:     add hl,hl
            jr nc,mul8_2
            add hl,de
mul8_2:     djnz mul8_1
            ret

; HL = HL / C, A = remainder
div16:      xor a
            ld b,16
div16_1:    add hl,hl
            rla
            cp c
            jr c,div16_2
            sub c
            inc l
div16_2:    djnz div16_1
            ret

random:     ld hl,(seed)
            ld a,r
            ld d,a
            ld e,(hl)
            add hl,de
            add a,l
            xor h
            ld (seed),hl
            ret

negate_hl:  xor a
            sub l
            ld l,a
            sbc a,a
            sub h
            ld h,a
            ret

compare:    or a
            sbc hl,de
            add hl,de
            ret

sum_table:  ld hl,0
            ld ix,values
            ld b,VALUECOUNT
sum_1:      ld e,(ix+0)
            ld d,(ix+1)
            add hl,de
            inc ix
            inc ix
            djnz sum_1
            ret

; ---- misc instructions --------------------------------------------------

misc:       exx
            ex af,af'
            ex (sp),hl
            ex (sp),ix
            ex (sp),iy
            ex de,hl
            exx
            ld a,i
            ld a,r
            ld r,a
            neg
            cpl
            scf
            ccf
            daa
            rld
            rrd
            rlca
            rrca
            rla
            rra
            rlc b
            rrc c
            rl d
            rr e
            sla h
            sra l
            srl (hl)
            rlc (ix+3)
            rr (iy-4)
            sla (ix+127)
            srl (iy-128)
            adc hl,bc
            sbc hl,de
            add ix,bc
            add ix,ix
            add iy,sp
            inc ix
            dec iy
            ld (save_ix),ix
            ld iy,(save_ix)
            ld (save_sp),sp
            ld sp,(save_sp)
            ld bc,(save_ix)
            ld (save_ix),de
            ld sp,ix
            push iy
            pop ix
            ld (ix+5),0AAh
            ld (iy-2),$55
            ld (hl),%10101010
            ld a,(bc)
            ld (de),a
            ld a,(msg_end)
            ld (msg_end),a
            adc a,(ix+2)
            sbc a,(iy+3)
            and (ix-1)
            xor (iy+1)
            or (hl)
            cp (ix+6)
            add a,15
            adc a,15
            sub 15
            sbc a,15
            and 15
            xor 15
            or 15
            cp 15
            in b,(c)
            out (c),d
            ini
            outi
            ind
            outd
            inir
            otir
            indr
            otdr
            ldi
            ldd
            lddr
            cpi
            cpd
            cpir
            cpdr
            im 0
            im 1
            rst 0
            rst 8
            rst 38h
            call nz,compare
            call po,compare
            call m,compare
            ret nc
            ret pe
            ret p
            jp pe,misc
            jp (hl)
            jp (ix)
            jp (iy)
            retn

finish:     di
            ld a,2
            out (BORDER),a
            halt

; ---- data ---------------------------------------------------------------

title_msg:  defb "THE NEUTRAL CORPUS",0
score_msg:  defm "SCORE",0
score_text: defs 6,0
msg_end:    defb 0
tick:       defw 0
flash:      defb 0
keys:       defb 0
game_over:  defb 0
seed:       defw 1234h
score:      defw 0
save_ix:    defw 0
save_sp:    defw 0
player:     defb 16,12,ATTRVAL,0
values:     defw 1,2,3,5,8,13,21,34,55,89
VALUECOUNT: equ (($-values)/2)
jump_table: defw start,cls,print_at,read_keys,move_player
            defw draw_player,update_score,mul8,div16,random
sine:       defb 0,25,49,71,90,106,117,125,127,125,117,106,90,71,49,25
            defb 0,-25,-49,-71,-90,-106,-117,-125,-127,-125,-117,-106,-90,-71,-49,-25
bitmap:     defb %00111100
            defb %01000010
            defb %10100101
            defb %10000001
            defb %10100101
            defb %10011001
            defb %01000010
            defb %00111100
            defs 16,0AAh
table_end:  defw table_end-bitmap
