; The emulated PC's resident monitor: sets the vectors, clears the screen, prints the banner,
; then idles with interrupts on. Interrupt 7 echoes the delivered key (Enter as CR LF, Ctrl+T
; as the time); every other vector returns at once.
;
; The BIOS generator appends this code after the interpreter's tables and passes the code's
; offset within segment F000 as MONITOR_ORG (the image is loaded at F000:0100).
bits 16
cpu 8086

%ifndef MONITOR_ORG
%error "MONITOR_ORG must be defined: the code's offset within segment F000"
%endif
org MONITOR_ORG

KEY_SCAN equ 0x4A5  ; the delivered key's scan code and character, written by the machine
KEY_CHAR equ 0x4A6
TIME     equ 0x500  ; the time escape stores seconds, minutes and hours here, 4 bytes apart

start:
        cli
        xor ax, ax
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, 0x7C00
        cld
        xor di, di
        mov cx, 256
vectors:                        ; every vector to the bare iret
        mov ax, iret_only
        stosw
        mov ax, 0xF000
        stosw
        loop vectors
        mov word [7 * 4], key
        mov ax, 0xB800          ; white on blue over the whole text screen
        mov es, ax
        xor di, di
        mov ax, 0x1F20
        mov cx, 2000
        rep stosw
        mov ax, 0x0003          ; mode 3
        int 0x10
        mov ah, 0x02            ; cursor to 0, 0
        xor dx, dx
        int 0x10
        mov si, banner
        call print
        sti
idle:
        jmp short idle

; Prints the zero-terminated string at CS:SI.
print:
        cs lodsb
        or al, al
        jz short print_end
        call putc
        jmp short print
print_end:
        ret

putc:                           ; AL through the teletype call
        mov ah, 0x0E
        int 0x10
        ret

; Interrupt 7: a key was delivered.
key:
        push ax
        push bx
        push es
        mov al, [KEY_SCAN]      ; a scan code alone: nothing
        or al, al
        jnz short key_end
        mov al, [KEY_CHAR]
        cmp al, 0x80            ; Ctrl alone and the upper codes: nothing
        jae short key_end
        cmp al, 0x14            ; Ctrl+T
        je short key_time
        cmp al, 0x0D
        jne short key_put
        call putc               ; Enter: CR, then LF
        mov al, 0x0A
key_put:
        call putc
key_end:
        pop es
        pop bx
        pop ax
iret_only:
        iret

key_time:
        xor ax, ax
        mov es, ax
        mov bx, TIME
        db 0x0F, 0x01           ; emulator escape: the time into ES:BX
        mov al, 0x0D
        call putc
        mov al, 0x0A
        call putc
        mov al, [TIME + 8]      ; hours
        call put2
        mov al, ':'
        call putc
        mov al, [TIME + 4]      ; minutes
        call put2
        mov al, ':'
        call putc
        mov al, [TIME]          ; seconds
        call put2
        mov al, 0x0D
        call putc
        mov al, 0x0A
        call putc
        jmp short key_end

; Prints AL (below 100) as two digits.
put2:
        aam
        add ax, 0x3030
        push ax
        mov al, ah
        call putc
        pop ax
        call putc
        ret

banner:
        db "Velmora PC monitor 1.0", 13, 10
        db "Keys echo here; Ctrl+T shows the time.", 13, 10
        db "> ", 0
