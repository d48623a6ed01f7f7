unit Bits;

interface

procedure RunBits;

implementation

procedure RunBits;
begin
  WriteLn('Bits');
end;

end.
