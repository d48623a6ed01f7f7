unit Crc32;

interface

procedure RunCrc32;

implementation

procedure RunCrc32;
begin
  WriteLn('Crc32');
end;

end.
