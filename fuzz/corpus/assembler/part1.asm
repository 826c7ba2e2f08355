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